#include "common/log.h"

#include <unistd.h>

#include <atomic>
#include <mutex>

#include "common/app_folders.h"
#include "common/version.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace {

constexpr off_t kRestartSize = 10 * 1024 * 1024;
constexpr const char* kLevelTags[] = {
    "[OK][PID:", "[FATAL][PID:", "[ERROR][PID:", "[WARN][PID:", "[INFO][PID:", "[DEBUG][PID:"};

/// Hidden like every other symbol, so each deliverable has its own.
std::atomic<QZLog*> g_current_log = nullptr;

std::string line_start(std::string_view source_file, std::string_view position) {
    const std::string_view file_name = source_file.substr(source_file.rfind('/') + 1);
    return QZLog::time_text().append(" [").append(file_name).append(":").append(position).append("]");
}

}  // namespace

QZLog::Line::Line(const QZLog& log, std::string_view prefix) : m_log(log) {
    m_text.imbue(std::locale::classic());
    m_text << prefix;
}

QZLog::Line::~Line() {
    m_text << "\r\n";
    m_log.write(m_text.view());
}

QZLog::QZLog(LogLevel threshold) : m_threshold(std::min(threshold, LogLevel::kInfo)) {}

QZLog::~QZLog() {
    QZLog* self = this;
    g_current_log.compare_exchange_strong(self, nullptr);
}

QZLog* QZLog::current() {
    return g_current_log;
}

void QZLog::make_current() {
    g_current_log = this;
}

bool QZLog::open(const platform::Path& path) {
    m_file = platform::open_log_file(path);
    if (!m_file || (lseek(m_file.get(), 0, SEEK_END) >= kRestartSize && ftruncate(m_file.get(), 0) != 0))
        return false;
    write("\r\n\r\n\r\n\r\n\r\n\r\n\r\n------------------------版本信息：V" + std::string(get_file_version_text()) +
          "---------------------------\r\n");
    return true;
}

QZLog::Line QZLog::begin_line(LogLevel level, std::string_view source_file, int source_line) const {
    return {*this, line_start(source_file, std::to_string(source_line)) + kLevelTags[static_cast<size_t>(level)] +
                       std::to_string(getpid()) + "][TID:" + std::to_string(gettid()) + "]\t"};
}

QZLog::Line QZLog::begin_untagged_line(std::string_view source_file, std::string_view position) const {
    return {*this, line_start(source_file, position)};
}

std::string QZLog::time_text() {
    return platform::readable_time_text(platform::local_time(platform::system_clock().now()));
}

void QZLog::write(std::string_view utf8) const {
    if (m_file)
        platform::write_all(m_file.get(), platform::to_gbk(utf8));
}

bool open_module_log(std::string_view file_name, const std::string& cache_path) {
    static std::mutex mutex;
    const std::scoped_lock lock(mutex);
    if (QZLog::current())
        return true;
    const platform::Path folder = get_log_folder(cache_path);
    if (folder.empty())
        return false;
    // Never destroyed: the library's static objects and threads may log while the process exits.
    static QZLog* const log = new QZLog;
    log->open(folder / file_name);
    log->make_current();
    return true;
}

std::string num_to_str(int64_t number, int width, int base) {
    switch (base) {
        case 8: return platform::formatted("%012o", static_cast<uint32_t>(number));
        case 10: return platform::formatted("%0*ld", width, number);
        case 16: return platform::formatted("%08x", static_cast<uint32_t>(number));
        default: return {};
    }
}
