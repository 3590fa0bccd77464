/*
 * Collects pen samples in device units and shows them as ink on a sheet of fixed size, while
 * button presses and device loss go out through the owner's callbacks. Pointer events and a
 * source's screen positions are first mapped into device units, then join the source's own samples
 * in add_point. Painting applies the reverse mapping. Samples that come before begin has created
 * m_handwriting are dropped, and clear may be called only after begin has succeeded.
 */
#include "input_window.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr QSize kSize(640, 320);
/// A mouse or a finger reports no pressure.
constexpr double kOrdinaryPressure = 0.5;

void paint_paper(QPainter& painter, const QRect& area, const char* hint) {
    painter.fillRect(area, Qt::white);
    painter.setPen(QColor(0xC4, 0xCA, 0xD3));
    // An outline one pixel wide reaches one pixel past its rectangle on the right and bottom, so
    // the shrinking keeps it visible: at width 640 the right edge lands in column 639.
    painter.drawRect(area.adjusted(0, 0, -1, -1));

    const int baseline = area.height() * 3 / 4;
    painter.setPen(QPen(QColor(0xC4, 0xCA, 0xD3), 1, Qt::DashLine));
    painter.drawLine(40, baseline, area.width() - 40, baseline);
    if (hint) {
        QFont font = painter.font();
        font.setPixelSize(26);
        painter.setFont(font);
        painter.drawText(area, Qt::AlignCenter, QString::fromUtf8(hint));
    }
}

}  // namespace

CHWInput::CHWInput(PenSource& source, platform::WindowHandle frame, Events events)
    : m_source(source),
      m_frame(frame),
      m_events(std::move(events)),
      m_port(this, [this](const platform::Message& message) { return on_message(message); }) {
    setFixedSize(kSize);
    // Qt no longer erases the background, so paintEvent must cover the whole widget; paint_paper's
    // fill does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (source.uses_pointer())
        setCursor(Qt::CrossCursor);
}

bool CHWInput::begin(const Pen& pen) {
    // Sent before the source starts, because a source may itself talk to the frame from start, as
    // ScreenPen does.
    tell_frame(m_frame, SignInput::kRegister, static_cast<int64_t>(handle()));
    if (!m_source.start(*this))
        return false;
    m_handwriting.emplace(m_source.device(), pen);
    return true;
}

void CHWInput::end(SignButton how) {
    m_source.on_button(how);
    tell_frame(m_frame, SignInput::kFinished, static_cast<int64_t>(how));
}

void CHWInput::clear() {
    m_source.on_button(SignButton::kClear);
    m_handwriting->clear();
    update();
}

void CHWInput::add_point(int x, int y, int pressure) {
    if (!m_handwriting)
        return;
    m_handwriting->add(x, y, pressure);
    m_events.on_written();
    update();
}

void CHWInput::add_screen_point(QPointF position, int pressure) {
    if (!m_handwriting)
        return;
    // With a 2560 by 1280 device in the 640 by 320 window the scale is 0.25, so window pixel (100,
    // 50) becomes device point (400, 200).
    const QPoint point = device_to_window().inverted().map(mapFromGlobal(position)).toPoint();
    add_point(point.x(), point.y(), pressure);
}

bool CHWInput::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
            // Touches arrive as mouse events. Accepting a stylus event keeps it from arriving as one too.
            add_pointer_sample(static_cast<QSinglePointEvent&>(*event));
            event->accept();
            return true;
        default: return QWidget::event(event);
    }
}

void CHWInput::add_pointer_sample(const QSinglePointEvent& event) {
    if (!m_handwriting || !m_source.uses_pointer())
        return;
    const bool is_stylus = event.pointerType() == QPointingDevice::PointerType::Pen;
    const double pressure = is_stylus ? event.points().front().pressure() : kOrdinaryPressure;
    const bool touches = event.buttons().testFlag(Qt::LeftButton);
    // Contact gives at least 1, because 0 means hovering; a release also gives 0, as the left
    // button is already up. A mouse with a maximum of 1023 gives qRound(511.5) = 512.
    add_screen_point(event.globalPosition(),
                     touches ? std::max(1, qRound(pressure * m_source.device().max_pressure)) : 0);
}

int64_t CHWInput::on_message(const platform::Message& message) {
    if (message.number == WM_SIGNINPUT_BUTTON)
        press(static_cast<SignButton>(message.lParam));
    else
        m_source.on_message(message);
    return 0;
}

void CHWInput::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint_paper(painter, rect(), !m_handwriting || m_handwriting->empty() ? m_source.hint() : nullptr);
    if (m_handwriting) {
        // Set after the paper, which is drawn in window pixels; the ink is in device units.
        painter.setTransform(device_to_window());
        m_handwriting->paint(painter);
    }
}

// One scale for both axes keeps the writing's proportions, and the spare room is split evenly. A
// 1000 by 1000 device gets scale 0.32 and starts at x = 160, y = 0.
QTransform CHWInput::device_to_window() const {
    const MHQAdaptor::Device& device = m_handwriting->device();
    const double scale = std::min(double(width()) / device.width, double(height()) / device.height);
    return QTransform::fromTranslate((width() - device.width * scale) / 2, (height() - device.height * scale) / 2)
        .scale(scale, scale);
}
