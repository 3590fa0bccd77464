/*
 * Appends single log lines to a file that is opened afresh for each one, and only while the log
 * folder exists. The folder is checked on every call, so creating or removing it switches logging
 * without a restart.
 */
#include "eseal/debug_log.h"

#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/text.h"

namespace eseal {
namespace {

platform::Path log_folder() {
    const platform::Path state = platform::state_home();
    // An empty path names no directory, so without a state home debug_log_enabled() gives false.
    return state.empty() ? state : state / "vmo_log";
}

std::string time_text() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const int64_t milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
    const platform::CivilTime now = platform::local_time(milliseconds / 1000);
    // The milliseconds are not padded: 1045 ms past a full minute ends in "01:45 ".
    return platform::formatted("%d%02d%02d %02d:%02d:%02d:%d ", now.year, now.month, now.day, now.hour, now.minute,
                               now.second, static_cast<int>(milliseconds % 1000));
}

}  // namespace

bool debug_log_enabled() {
    std::error_code ignored;
    // With the error code, a failed lookup counts as no folder instead of throwing.
    return std::filesystem::is_directory(log_folder(), ignored);
}

void WriteDebugLog(std::string_view source_file, int source_line, std::string_view message, std::string_view log_name) {
    if (!debug_log_enabled())
        return;
    std::string line = time_text() + std::to_string(platform::system_clock().ticks().count()) + ',';
    line += message;
    line += "\t File:" + platform::Path(source_file).filename().native();
    line += ",Line:" + std::to_string(source_line) + '\n';
    if (const platform::Descriptor file = platform::open_log_file(log_folder() / log_name))
        platform::write_all(file.get(), platform::to_gbk(line));
}

}  // namespace eseal
