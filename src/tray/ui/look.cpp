#include "look.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace look {
namespace {

QPixmap canvas(int width, int height) {
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

}  // namespace

QFont font(const char* code) {
    QFont chosen(QStringLiteral("WenQuanYi Micro Hei"));
    chosen.setPixelSize(12);
    const QByteArray digits(code);
    if (digits == "0002")
        chosen.setUnderline(true);
    else if (digits == "0104") {
        chosen.setBold(true);
        chosen.setPixelSize(13);
    }
    return chosen;
}

QIcon tray_icon() {
    QIcon icon;
    for (const int size : {16, 22, 32, 48, 64}) {
        QPixmap pixmap = canvas(size, size);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 64.0, size / 64.0);
        // The certificate: a sheet with a red seal.
        painter.setPen(QPen(QColor(0x3a, 0x5f, 0x8f), 3));
        painter.setBrush(QColor(0xf4, 0xf7, 0xfb));
        painter.drawRoundedRect(QRectF(6, 4, 40, 50), 4, 4);
        painter.setPen(QPen(QColor(0x9a, 0xb0, 0xc8), 3));
        for (const int y : {16, 25, 34})
            painter.drawLine(14, y, 38, y);
        // The key across its corner.
        painter.setPen(QPen(QColor(0x8a, 0x5a, 0x00), 3));
        painter.setBrush(QColor(0xf2, 0xb7, 0x1f));
        painter.drawEllipse(QRectF(30, 30, 20, 20));
        painter.setBrush(QColor(0xf4, 0xf7, 0xfb));
        painter.drawEllipse(QRectF(36, 36, 8, 8));
        painter.setBrush(QColor(0xf2, 0xb7, 0x1f));
        QPainterPath blade;
        blade.addRect(QRectF(47, 38, 14, 5));
        blade.addRect(QRectF(54, 43, 3, 6));
        blade.addRect(QRectF(58, 43, 3, 8));
        painter.drawPath(blade.simplified());
        icon.addPixmap(pixmap);
    }
    return icon;
}

QPixmap close_button(int width, int height) {
    QPixmap pixmap = canvas(width, height);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x55, 0x55, 0x55), 1.6));
    const QPointF centre(width / 2.0, height / 2.0);
    constexpr double kArm = 4.5;
    painter.drawLine(centre + QPointF(-kArm, -kArm), centre + QPointF(kArm, kArm));
    painter.drawLine(centre + QPointF(-kArm, kArm), centre + QPointF(kArm, -kArm));
    return pixmap;
}

QPixmap little_logo() {
    QPixmap pixmap = canvas(24, 24);
    QPainter painter(&pixmap);
    painter.drawPixmap(0, 0, tray_icon().pixmap(24, 24));
    return pixmap;
}

QPixmap bullet() {
    QPixmap pixmap = canvas(10, 12);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xe0, 0x6c, 0x1a));
    painter.drawPolygon(QPolygonF({QPointF(2, 2), QPointF(8, 6), QPointF(2, 10)}));
    return pixmap;
}

QPixmap notice_sign() {
    QPixmap pixmap = canvas(60, 30);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // A loudspeaker.
    painter.setPen(Qt::NoPen);
    painter.setBrush(kHeadline);
    painter.drawPolygon(
        QPolygonF({QPointF(8, 11), QPointF(13, 11), QPointF(21, 5), QPointF(21, 25), QPointF(13, 19), QPointF(8, 19)}));
    painter.setPen(QPen(kHeadline, 1.6));
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(QRectF(20, 9, 8, 12), -60 * 16, 120 * 16);
    painter.drawArc(QRectF(20, 5, 14, 20), -60 * 16, 120 * 16);
    painter.setFont(font("0104"));
    painter.drawText(QRectF(36, 0, 24, 30), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("!"));
    return pixmap;
}

QPixmap tab_arrow(bool left) {
    QPixmap pixmap = canvas(21, 24);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kLink, 2));
    const double tip = left ? 7 : 14;
    const double back = left ? 13 : 8;
    painter.drawPolyline(QPolygonF({QPointF(back, 6), QPointF(tip, 12), QPointF(back, 18)}));
    return pixmap;
}

void paint_band(QPainter& painter, int top, int height, int width, const QColor& from, const QColor& to) {
    QLinearGradient band(0, top, 0, top + height);
    band.setColorAt(0, from);
    band.setColorAt(1, to);
    painter.fillRect(0, top, width, height, band);
}

QLabel* plain_label(QWidget* parent, const QString& text, const QColor& colour, const QFont& font) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

void round_corners(QWidget* window) {
    const int w = window->width();
    const int h = window->height();
    QRegion region(0, 0, w, h);
    // Two pixels off each end of the outer rows, one off each end of the rows within them.
    for (const auto& [row, cut] : {std::pair{0, 2}, {1, 1}, {h - 2, 1}, {h - 1, 2}}) {
        region -= QRegion(0, row, cut, 1);
        region -= QRegion(w - cut, row, cut, 1);
    }
    window->setMask(region);
}

}  // namespace look

namespace look {

LinkLabel::LinkLabel(QWidget* parent, const QString& text, const QColor& colour, const QFont& font)
    : QLabel(text, parent), m_colour(colour), m_font(font), m_hover_colour(colour), m_hover_font(font) {
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    apply(colour, font);
}

void LinkLabel::set_hover(const QColor& colour, const QFont& font) {
    m_hover_colour = colour;
    m_hover_font = font;
}

void LinkLabel::set_plain_font(const QFont& font) {
    m_font = font;
    if (!underMouse())
        apply(m_colour, m_font);
}

void LinkLabel::mousePressEvent(QMouseEvent* event) {
    QLabel::mousePressEvent(event);
    if (clicked && isEnabled())
        clicked();
}

void LinkLabel::enterEvent(QEnterEvent* event) {
    apply(m_hover_colour, m_hover_font);
    QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent* event) {
    apply(m_colour, m_font);
    QLabel::leaveEvent(event);
}

void LinkLabel::apply(const QColor& colour, const QFont& font) {
    setFont(font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, colour);
    setPalette(palette);
    adjustSize();
}

PictureButton::PictureButton(QWidget* parent, const QPixmap& picture, const QString& tip) : QLabel(parent) {
    setPixmap(picture);
    setToolTip(tip);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(picture.size());
}

void PictureButton::mousePressEvent(QMouseEvent* event) {
    QLabel::mousePressEvent(event);
    if (clicked && isEnabled())
        clicked();
}

}  // namespace look
