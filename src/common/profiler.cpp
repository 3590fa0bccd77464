#include "common/profiler.h"

#include <unistd.h>

#include <fstream>

#include "common/log.h"

QZProfiler::QZProfiler(std::string_view function, const platform::Clock& clock, const char* source_file,
                       int source_line)
    : m_clock(clock),
      m_file(source_file),
      m_function(function),
      m_line(source_line),
      m_active(QZLog::current() != nullptr),
      m_start(clock.ticks()),
      m_last_checkpoint(m_start) {
    write_line(" [Enter]", std::nullopt);
}

QZProfiler::~QZProfiler() {
    write_line(" [Leave]", m_clock.ticks() - m_start);
}

void QZProfiler::checkpoint(std::string_view text, int source_line) {
    const auto previous = std::exchange(m_last_checkpoint, m_clock.ticks());
    m_line = source_line;
    write_line(" [PROFILER]" + std::string(text) + ",", m_last_checkpoint - previous);
}

void QZProfiler::write_line(std::string_view event, std::optional<std::chrono::milliseconds> elapsed) const {
    const QZLog* log = QZLog::current();
    if (!m_active || !log)
        return;
    QZLog::Line line = log->begin_untagged_line(m_file, m_function + ":" + std::to_string(m_line));
    if (const int64_t megabytes = GetProcessMemoryMB(); megabytes != 0)
        line << "[MemUsage:" << megabytes << "MBytes]";
    line << event;
    if (elapsed)
        line << " Time consumed ={" << elapsed->count() << " ms}";
}

int64_t GetProcessMemoryMB() {
    int64_t mapped_pages = 0;
    int64_t resident_pages = 0;
    int64_t shared_pages = 0;
    std::ifstream("/proc/self/statm") >> mapped_pages >> resident_pages >> shared_pages;
    return (resident_pages - shared_pages) * sysconf(_SC_PAGESIZE) >> 20;
}
