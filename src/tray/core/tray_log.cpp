#include "tray/tray_log.h"

#include "platform/folders.h"
#include "platform/text.h"

TrayLog::TrayLog() {
    if (const platform::Path state = platform::state_home(); !state.empty())
        m_file = state / "vemo" / "vemoKeyTray.log";
}

void TrayLog::WriteLog(std::string_view utf8) const {
    if (m_file.empty() || !platform::file_exists(m_file.parent_path()))
        return;
    const platform::Descriptor file = platform::open_log_file(m_file);
    if (file)
        platform::write_all(file.get(), platform::to_gbk(std::string(utf8) + "\r\n"));
}
