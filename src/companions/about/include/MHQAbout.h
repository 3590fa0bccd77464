#pragma once

#include "platform/message_port.h"

/// The reader's about box, for the UI thread. Texts are GBK. They are not copied, and must stay valid until
/// `show_dialog` returns.
class __attribute__((visibility("default"))) MHQAboutWindow {
public:
    /// Shown up to its terminator, whatever the length.
    void set_build_date(const char* text, int length);
    /// Not shown: the version on the box is the update version.
    void set_version(const char* text, int length);
    void set_update_version(const char* text, int length);

    /// Modal. 0 when the box was closed by a click, 1 in every other case.
    int show_dialog(platform::WindowHandle parent) const;

private:
    const char* m_build_date = nullptr;
    const char* m_update_version = nullptr;
    int m_update_version_length = 0;
};
