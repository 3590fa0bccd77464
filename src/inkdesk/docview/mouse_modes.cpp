/*
 * Holds the current mouse mode and, on each change, puts its cursor on the surface and sends the
 * frame the state of the mode buttons. Stamp mode has a step before that: the picture is decoded
 * into a cursor, and the placing mode is entered only if that succeeds.
 */
#include "docview/mouse_modes.h"

#include <QPixmap>
#include <QWidget>

#include "ui/image.h"

namespace {

constexpr struct {
    Command command;
    MouseMode mode;
} kButtons[] = {
    {kCmdPanMode, MouseMode::kPan},
    {kCmdPointerMode, MouseMode::kPointer},
    {kCmdSelectMode, MouseMode::kSelect},
    {kCmdSignWithKey, MouseMode::kPlaceKeySignature},
    {kCmdSignByHand, MouseMode::kPlaceHandwriting},
};

std::optional<QCursor> MakeStampCursor(ByteView picture) {
    const QImage image = ui::decode_image(picture);
    if (image.isNull())
        return std::nullopt;
    return QCursor(QPixmap::fromImage(image), image.width() / 2, image.height() / 2);
}

}  // namespace

MouseModes::MouseModes(QWidget& surface, MHQMainFrame& frame) : m_surface(surface), m_frame(frame) {
    show_cursor();
}

void MouseModes::set(MouseMode mode) {
    m_mode = mode;
    show_cursor();
    ReportMouseModeUi();
}

bool MouseModes::EnterStampMode(MouseMode mode, ByteView picture) {
    const auto stamp = MakeStampCursor(picture);
    if (!stamp) {
        m_frame.context().messages.show_message_level1("创建图章光标失败！");
        set(MouseMode::kPan);
        return false;
    }
    // Stored before set(), which shows the cursor at once: mode_cursor() would otherwise still
    // return the previous stamp.
    m_stamp = *stamp;
    set(mode);
    return true;
}

void MouseModes::ReportMouseModeUi() const {
    // Each button in the table gets a message, not just the new one, so that the button of the
    // mode just left is released.
    for (const auto& button : kButtons)
        m_frame.send(WM_FRAME_UICHECK, button.command, button.mode == m_mode);
}

void MouseModes::show_cursor(bool over_target) const {
    m_surface.setCursor(over_target ? Qt::PointingHandCursor : mode_cursor());
}

QCursor MouseModes::mode_cursor() const {
    switch (m_mode) {
        case MouseMode::kPointer: return Qt::ArrowCursor;
        case MouseMode::kPan: return Qt::OpenHandCursor;
        case MouseMode::kSelect: return Qt::IBeamCursor;
        // Both placing modes come here and share the one stamp.
        default: return m_stamp;
    }
}
