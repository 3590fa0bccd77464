#pragma once

#include <cstdio>

#include "platform/message_port.h"

namespace platform {

/// lParam points to a UTF-8 text. A window that has shown it answers `kNoticeShown`; a ui::WidgetPort does.
constexpr uint32_t kShowNotice = 0xFFFF0001;
constexpr int64_t kNoticeShown = 1;

/// The message box of a library that has no toolkit: the caller's window shows it, or else standard error does.
inline void show_notice(WindowHandle window, const char* text) {
    if (send_message(window, {kShowNotice, 0, reinterpret_cast<int64_t>(text)}) != kNoticeShown)
        std::fprintf(stderr, "%s\n", text);
}

}  // namespace platform
