#include "support/pen.h"

#include <QImage>
#include <cmath>
#include <stdexcept>

#include "support/home.h"
#include "support/keys.h"

namespace support {
namespace {

/// The frame of a sign field, and its "点此签名", are drawn in this colour alone.
constexpr QRgb kFieldRed = qRgb(255, 0, 0);

/// A made-up signature, in fractions of the writing area: a run of loops, then a stroke beneath them.
std::vector<std::vector<QPointF>> signature_strokes() {
    constexpr int kPoints = 90;
    constexpr double kTurn = 2 * 3.141592653589793;
    std::vector<QPointF> loops;
    std::vector<QPointF> underline;
    for (int i = 0; i <= kPoints; ++i) {
        const double t = static_cast<double>(i) / kPoints;
        loops.emplace_back(0.05 + 0.75 * t - 0.05 * std::sin(kTurn * 4 * t),
                           0.45 - (0.35 - 0.15 * t) * std::cos(kTurn * 4 * t) * std::sin(kTurn * t / 2 + 0.4));
        if (i % 3 == 0)
            underline.emplace_back(0.15 + 0.8 * t, 0.92 - 0.12 * t * t);
    }
    return {loops, underline};
}

/// The stroke's points on the screen.
std::vector<ScreenPoint> stroke(const std::vector<QPointF>& points, const ScreenRect& area) {
    std::vector<ScreenPoint> placed;
    placed.reserve(points.size());
    for (const QPointF& point : points)
        placed.push_back(
            {area.x + static_cast<int>(point.x() * area.width), area.y + static_cast<int>(point.y() * area.height)});
    return placed;
}

/// Presses, moves at a person's pace and releases: the window system would merge moves that come all at once.
void draw(const std::vector<ScreenPoint>& points) {
    std::vector<std::string> arguments{"xdotool"};
    for (size_t i = 0; i < points.size(); ++i) {
        arguments.insert(arguments.end(), {"mousemove", std::to_string(points[i].x), std::to_string(points[i].y)});
        arguments.insert(arguments.end(), {i == 0 ? "mousedown" : "sleep", i == 0 ? "1" : "0.01"});
    }
    arguments.insert(arguments.end(), {"mouseup", "1"});
    if (const Finished drawn = run(arguments); drawn.status != 0)
        throw std::runtime_error("xdotool failed: " + drawn.errors);
}

/// The bounds of the red shape whose first pixel comes first, row by row.
std::optional<QRect> topmost_red_shape(const QImage& screen) {
    for (int y = 0; y < screen.height(); ++y) {
        for (int x = 0; x < screen.width(); ++x) {
            if (screen.pixel(x, y) != kFieldRed)
                continue;
            // The frame is closed: follow its top edge to the right and its left edge down.
            int right = x;
            while (right + 1 < screen.width() && screen.pixel(right + 1, y) == kFieldRed)
                ++right;
            int bottom = y;
            while (bottom + 1 < screen.height() && screen.pixel(x, bottom + 1) == kFieldRed)
                ++bottom;
            if (right - x > 10 && bottom - y > 10)
                return QRect(QPoint(x, y), QPoint(right, bottom));
        }
    }
    return std::nullopt;
}

}  // namespace

ScreenRect Pen::field() const {
    const platform::Path file = home() / "screen.png";
    std::optional<QRect> found;
    // A person reads what the reader says and answers it, and gives up on a document that does not open.
    std::string said;
    const auto read_message = [&] {
        said += m_reader.message_text(m_display) + "\n";
        m_display.press(m_reader.message_box(), "Return");
        return m_reader.log().find("pdf core open failed") != std::string::npos;
    };
    bool given_up = false;
    if (!wait_until([&] {
            m_display.screenshot(file);
            found = topmost_red_shape(QImage(QString::fromStdString(file.native())));
            if (!found && m_reader.shows_message_box())
                given_up = read_message();
            return found || given_up;
        }) ||
        given_up)
        throw std::runtime_error("no sign field in sight; the reader said:\n" + said);
    return {found->x(), found->y(), found->width(), found->height()};
}

void Pen::sign_field() const {
    const ScreenRect frame = field();
    m_display.click({frame.x + frame.width / 2, frame.y + frame.height / 2});
    write_signature();
}

void Pen::write_signature(bool confirm) const {
    const std::string dialog = m_display.wait_for_window("^手写签名$");
    const ScreenRect window = m_display.geometry(dialog);
    // The writing area fills the dialog above its row of buttons.
    const ScreenRect area{window.x + window.width / 6, window.y + window.height / 5, window.width * 2 / 3,
                          window.height / 3};
    for (const auto& points : signature_strokes())
        draw(stroke(points, area));
    if (confirm)
        m_display.press(dialog, "Return");
}

void Pen::enter_pin() const {
    const std::string dialog = m_display.wait_for_window("^验证证书密码$");
    m_display.type(dialog, kKeyPin);
    m_display.press(dialog, "Return");
}

void Pen::place_stamp() const {
    const ScreenRect window = m_display.geometry(m_reader.main_window());
    m_display.click({window.x + window.width / 2, window.y + window.height / 2});
}

}  // namespace support
