#pragma once

#include <cstdint>
#include <functional>

#include "platform/message_port.h"

/// From the mirror window to the reader's frame: the person asks to sign on the main screen again.
constexpr uint32_t WM_FRAME_SWITCHBACK = 2038;
/// From the reader to the mirror window: close.
constexpr uint32_t WM_FRAME_CLOSEMONITOR = 2039;

struct MirrorRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

/// A small window on the primary screen, always on top, that shows a live copy of a part of the desktop (normally
/// the signing screen) with the mouse pointer, ten times a second. One button switches between a small and a large
/// size, the other tells the reader to switch signing back and closes the mirror. For the UI thread.
class __attribute__((visibility("default"))) ExtMonitor {
public:
    ExtMonitor();

    /// 0 when a new mirror window is shown, -1 when it cannot be made. A mirror that is open stays open.
    int show_dialog(const MirrorRect& source, platform::WindowHandle notify);
    /// The same for an area that may move, such as a window that the window manager is still placing: the mirror
    /// asks for it each time it copies the desktop. It may outlive its caller, so `source` must not refer to objects
    /// that can go before the mirror closes.
    int show_dialog(std::function<MirrorRect()> source, platform::WindowHandle notify);
    /// The last mirror window shown; it closes itself, and outlives this object.
    platform::WindowHandle window() const { return m_window; }

private:
    platform::WindowHandle m_window = platform::WindowHandle::kNone;
};
