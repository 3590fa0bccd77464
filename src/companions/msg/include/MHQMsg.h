#pragma once

#include <cstdint>

#include "platform/message_port.h"

/// Chooses the icon. A question also has a Cancel button.
enum MSG_LEVEL : int32_t { MSG_SUCCESS = 0, MSG_INFO = 1, MSG_QUESTION = 2, MSG_WARNING = 3, MSG_ERROR = 4 };

/// The modal message box of the reader family, for the UI thread. Its caption and its countdown are the settings
/// InkDeskTitle and MsgAutoClose.
class __attribute__((visibility("default"))) MHQMsg {
public:
    static constexpr int kOk = 1;      ///< also when the countdown has run out
    static constexpr int kCancel = 2;  ///< also for Escape and the close box
    static constexpr int kNotShown = -1;

    /// Otherwise, and when there is no parent, the box is centred on the primary screen.
    void set_pop_center_parent_window(bool centre) { m_centre_on_parent = centre; }

    /// `text` is GBK and may hold line breaks. `data` and `length` are not used. `parent` may be kNone.
    int show_dialog(const char* text, MSG_LEVEL level, const char* data, int length,
                    platform::WindowHandle parent) const;

private:
    bool m_centre_on_parent = true;
};
