#pragma once

#include <memory>

#include "platform/message_port.h"

/// A small borderless window that asks the user to wait, with a bar that only moves forward. For the UI thread.
/// The `text` arguments are not used: the window always shows the same line.
class __attribute__((visibility("default"))) CQuillorProgressInterface {
public:
    CQuillorProgressInterface();
    ~CQuillorProgressInterface();

    /// 0, or -1 when a window is already shown or the program has no windows at all. The parent may be kNone.
    int ShowProgressBar(const char* text, platform::WindowHandle parent);

    /// 0, or -1 without a window or for a position before the current one or above 100.
    int SetProgressPos(int position, const char* text);

    /// Always 0.
    int DestoryProgressBar();

private:
    struct Window;
    std::unique_ptr<Window> m_window;
};
