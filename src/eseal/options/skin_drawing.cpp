#include "skin_drawing.h"

#include <QImage>
#include <QPainter>

namespace eseal::skin {
namespace {

struct Corners {
    QRgb top_left;
    QRgb top_right;
    QRgb bottom_left;
    QRgb bottom_right;
};

constexpr Corners kPressedFace{0xD1CCC1, 0xD1CCC1, 0xF2F1EE, 0xF2F1EE};
constexpr Corners kHotFace{0xFFF0CF, 0xFFF0CF, 0xE59700, 0xE59700};
constexpr Corners kCheckedFace{0xD6CBBD, 0xD6CFC6, 0xF7F3EF, 0xF7F3EF};
constexpr Corners kFocusedFace{0xCEE7FF, 0xCEE7FF, 0x6982EE, 0x6982EE};
constexpr Corners kNormalFace{0xFFFFFF, 0xFFFFFF, 0xE2DFD6, 0xE2DFD6};
constexpr Corners kSunkenInside{0xE7E3DE, 0xE7E7E7, 0xE7E3DE, 0xE7E3DE};
constexpr Corners kNormalInside{0xFCFCFB, 0xFCFCFB, 0xECEBE6, 0xECEBE6};

constexpr Corners kPressedBox{0xB5B2A5, 0xD6D7CE, 0xD6D7CE, 0xF7EFDE};
constexpr Corners kHotBox{0xFFF3CE, 0xFFCB63, 0xFFCB63, 0xFFB231};
constexpr Corners kNormalBox{0xDEDFD6, 0xF7F3EF, 0xF7F3EF, 0xFFFFFF};

struct DropButton {
    Corners outside;
    Corners corner_pixels;
    Corners inside;
};

constexpr DropButton kDisabledDrop{
    {0xF7F3EF, 0xE7E7DE, 0xE7E3DE, 0xE7E3DE},
    {0xF7F7F7, 0xF7F3EF, 0xF7F3EF, 0xF7F3EF},
    {0xF7F7F7, 0xEFEFE7, 0xEFEBE7, 0xE7E7DE},
};
constexpr DropButton kPressedDrop{
    {0xA5AEDE, 0xBDCBF7, 0x7382DE, 0xB5C7F7},
    {0xBDC3DE, 0xADB6DE, 0xDEE3FF, 0xDEE3F7},
    {0x6B8EF7, 0x8496F7, 0x8C9EEF, 0xD6DFEF},
};
constexpr DropButton kHotDrop{
    {0xB5C7EF, 0x94AEE7, 0x84A2DE, 0x8CA6DE},
    {0xCEDBEF, 0xC6CFEF, 0xC6CFE7, 0xBDCBE7},
    {0xFFFFFF, 0xCEE3FF, 0xC6DFFF, 0xBDDBFF},
};
constexpr DropButton kNormalDrop{
    {0xD6E3FF, 0xBDCBF7, 0xADC3F7, 0xB5C7F7},
    {0xE7EFFF, 0xDEE7FF, 0xDEE3FF, 0xDEE3F7},
    {0xE7EBFF, 0xBDCFFF, 0xB5CBFF, 0xADCBF7},
};

constexpr QRgb kButtonFrame = qRgb(0, 60, 115);
constexpr QRgb kBoxFrame = qRgb(24, 81, 132);
constexpr QRgb kFieldFrame = qRgb(123, 158, 189);
constexpr QRgb kDisabledFace = qRgb(245, 244, 234);
constexpr QRgb kTick = qRgb(33, 162, 33);
constexpr QRgb kDisabledTick = qRgb(206, 203, 189);

constexpr int kBoxSize = 13;
constexpr int kDropButtonWidth = 17;

/// The colour, or for a disabled control the dialog's colour made darker by `shade`.
QColor enabled_or_shade(const Look& look, QRgb colour, int shade = 32) {
    const auto darker = [&](int channel) { return std::max(channel - shade, 0); };
    return look.disabled ? QColor(darker(look.face.red()), darker(look.face.green()), darker(look.face.blue()))
                         : QColor(colour);
}

void frame(QPainter& painter, const QRect& area, const QColor& colour) {
    for (const int y : {area.top(), area.bottom()})
        painter.fillRect(area.left(), y, area.width(), 1, colour);
    for (const int x : {area.left(), area.right()})
        painter.fillRect(x, area.top(), 1, area.height(), colour);
}

/// Sets one pixel near each corner, mirrored.
void dot_corners(QPainter& painter, const QRect& area, int dx, int dy, const Corners& colours) {
    painter.fillRect(area.left() + dx, area.top() + dy, 1, 1, QColor(colours.top_left));
    painter.fillRect(area.right() - dx, area.top() + dy, 1, 1, QColor(colours.top_right));
    painter.fillRect(area.left() + dx, area.bottom() - dy, 1, 1, QColor(colours.bottom_left));
    painter.fillRect(area.right() - dx, area.bottom() - dy, 1, 1, QColor(colours.bottom_right));
}

Corners all(const QColor& colour) {
    return {colour.rgb(), colour.rgb(), colour.rgb(), colour.rgb()};
}

/// A triangle's colour at `a` of the way from its right angle to the first corner, and `b` to the second.
QRgb blend(QRgb right_angle, QRgb first, double a, QRgb second, double b) {
    const auto mixed = [&](int (*channel)(QRgb)) {
        return qRound(channel(right_angle) * (1 - a - b) + channel(first) * a + channel(second) * b);
    };
    return qRgb(mixed(qRed), mixed(qGreen), mixed(qBlue));
}

/// Two triangles that meet on the rising diagonal. With equal colours left and right that is a vertical gradient.
void fill(QPainter& painter, const QRect& area, const Corners& colours) {
    QImage image(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const double across = x / std::max(image.width() - 1.0, 1.0);
            const double down = y / std::max(image.height() - 1.0, 1.0);
            image.setPixel(
                x, y,
                across + down <= 1
                    ? blend(colours.top_left, colours.top_right, across, colours.bottom_left, down)
                    : blend(colours.bottom_right, colours.bottom_left, 1 - across, colours.top_right, 1 - down));
        }
    }
    painter.drawImage(area.topLeft(), image);
}

const Corners& face_of(const Look& look) {
    if (look.pressed)
        return kPressedFace;
    if (look.hot)
        return kHotFace;
    if (look.checked || look.indeterminate)
        return kCheckedFace;
    return look.focused || look.is_default ? kFocusedFace : kNormalFace;
}

const Corners& box_of(const Look& look) {
    if (look.pressed)
        return kPressedBox;
    return look.hot ? kHotBox : kNormalBox;
}

const DropButton& drop_button_of(const Look& look) {
    if (look.disabled)
        return kDisabledDrop;
    if (look.pressed)
        return kPressedDrop;
    return look.hot ? kHotDrop : kNormalDrop;
}

QRgb indeterminate_colour(const Look& look) {
    if (look.disabled)
        return kDisabledTick;
    if (look.pressed)
        return qRgb(24, 138, 24);
    return look.hot ? kTick : qRgb(115, 195, 115);
}

}  // namespace

void draw_push_button(QPainter& painter, const QRect& area, const Look& look) {
    frame(painter, area, look.face);
    frame(painter, inside(area, 1), enabled_or_shade(look, kButtonFrame));
    fill(painter, inside(area, 2), look.disabled ? all(kDisabledFace) : face_of(look));
    if (look.pressed || look.checked || look.indeterminate)
        fill(painter, inside(area, 4), kSunkenInside);
    else if (!look.disabled)
        fill(painter, inside(area, 4), kNormalInside);

    const Corners beside_corner = all(enabled_or_shade(look, qRgb(123, 150, 173), 17));
    dot_corners(painter, area, 1, 1, all(look.face));
    dot_corners(painter, area, 2, 2, all(enabled_or_shade(look, qRgb(82, 125, 165), 21)));
    dot_corners(painter, area, 1, 2, beside_corner);
    dot_corners(painter, area, 2, 1, beside_corner);
}

void draw_check_box(QPainter& painter, const QRect& area, const Look& look) {
    const QRect box(area.left(), area.top() + (area.height() - kBoxSize) / 2, kBoxSize, kBoxSize);
    frame(painter, box, enabled_or_shade(look, kBoxFrame));
    fill(painter, inside(box, 1), look.disabled ? all(Qt::white) : box_of(look));

    const QRect middle = inside(box, 3);
    if (look.indeterminate)
        painter.fillRect(middle, QColor(indeterminate_colour(look)));
    else if (look.hot && !look.pressed)
        painter.fillRect(middle, look.checked ? QColor(247, 247, 247) : QColor(231, 231, 231));

    if (look.checked) {
        for (int x = middle.left(); const int stroke_top : {2, 3, 4, 3, 2, 1, 0})
            painter.fillRect(x++, middle.top() + stroke_top, 1, 3, QColor(look.disabled ? kDisabledTick : kTick));
    }
}

void draw_edit_frame(QPainter& painter, const QRect& area, const Look& look) {
    frame(painter, area, enabled_or_shade(look, kFieldFrame));
    frame(painter, inside(area, 1), look.disabled || look.read_only ? look.face : look.window);
}

void draw_combo_box(QPainter& painter, const QRect& area, const Look& look) {
    painter.fillRect(area, look.disabled ? look.face : look.window);
    frame(painter, area, enabled_or_shade(look, kFieldFrame));

    QRect button = inside(area, 2);
    button.setLeft(button.right() - kDropButtonWidth + 2);
    const DropButton& colours = drop_button_of(look);
    fill(painter, button, colours.outside);
    dot_corners(painter, button, 0, 0, colours.corner_pixels);
    fill(painter, inside(button, 1), colours.inside);

    painter.save();
    painter.setPen(look.disabled ? QColor(206, 203, 198) : QColor(74, 97, 132));
    painter.translate(button.center());
    const QPoint strokes[][3] = {{{-4, -2}, {0, 2}, {4, -2}}, {{-3, -2}, {0, 1}, {3, -2}}, {{-3, -3}, {0, 0}, {3, -3}}};
    for (const auto& stroke : strokes)
        painter.drawPolyline(stroke, 3);
    painter.restore();
}

}  // namespace eseal::skin
