#pragma once

#include <string_view>

#include "platform/file.h"

/// The tray's log, vemo/vemoKeyTray.log in the user's state folder: one GBK line for each message, ended by CR LF,
/// without a time. Its folder is not created; while it is missing, messages are dropped.
class TrayLog {
public:
    TrayLog();
    explicit TrayLog(platform::Path file) : m_file(std::move(file)) {}

    void WriteLog(std::string_view utf8) const;
    const platform::Path& file() const { return m_file; }

private:
    platform::Path m_file;
};
