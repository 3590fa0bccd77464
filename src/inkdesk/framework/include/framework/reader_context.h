#pragma once

#include <atomic>
#include <functional>

#include "MHQMsg.h"
#include "common/app_config.h"
#include "common/sign_device.h"

struct ReaderContext;

/// The reader's message boxes: modal, over the main window, with a UTF-8 text.
class MessageBoxHelper {
public:
    /// Shows one box and gives MHQMsg's result.
    using Dialog = std::function<int(const std::string& text, MSG_LEVEL level)>;

    explicit MessageBoxHelper(const ReaderContext& context);

    /// Whatever HidePopMessage says.
    int show(const std::string& text, MSG_LEVEL level);

    /// Shows nothing, and gives 0, when HidePopMessage is above the level.
    int show_unless_hidden(const std::string& text, MSG_LEVEL level);
    int show_message_level0(const std::string& text) { return show_unless_hidden(text, MSG_SUCCESS); }
    int show_message_level1(const std::string& text) { return show_unless_hidden(text, MSG_INFO); }
    int show_message_level3(const std::string& text) { return show_unless_hidden(text, MSG_WARNING); }
    int show_message_level4(const std::string& text) { return show_unless_hidden(text, MSG_ERROR); }

    /// Whether a box is up; any thread.
    bool busy() const { return m_open_boxes > 0; }

    /// Puts something else in the place of MHQMsg.
    void set_dialog(Dialog dialog) { m_dialog = std::move(dialog); }

private:
    const ReaderContext& m_context;
    Dialog m_dialog;
    std::atomic<int> m_open_boxes = 0;
};

/// What all parts of one running reader share. What belongs to a single request is in SignRequest.
struct ReaderContext {
    ReaderContext() = default;
    ReaderContext(const ReaderContext&) = delete;
    ReaderContext& operator=(const ReaderContext&) = delete;

    AppConfig config;
    tagSignDevice devices;
    /// kNone while there is no frame.
    platform::WindowHandle main_window = platform::WindowHandle::kNone;
    MessageBoxHelper messages{*this};
};
