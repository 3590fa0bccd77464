#pragma once

#include <optional>
#include <string>

#include "platform/clock.h"

/// Writes the entry, checkpoints and exit of a slow scope into the deliverable's log, each with the time taken and
/// the memory in use. A profiler made while there is no log stays silent.
class QZProfiler {
public:
    explicit QZProfiler(std::string_view function, const platform::Clock& clock = platform::system_clock(),
                        const char* source_file = __builtin_FILE(), int source_line = __builtin_LINE());
    QZProfiler(const QZProfiler&) = delete;
    QZProfiler& operator=(const QZProfiler&) = delete;
    /// Reports the time of the whole scope.
    ~QZProfiler();

    /// Reports the time since the previous checkpoint, or since entry.
    void checkpoint(std::string_view text, int source_line = __builtin_LINE());

private:
    void write_line(std::string_view event, std::optional<std::chrono::milliseconds> elapsed) const;

    const platform::Clock& m_clock;
    const char* m_file;
    std::string m_function;
    int m_line;
    bool m_active;
    std::chrono::milliseconds m_start;
    std::chrono::milliseconds m_last_checkpoint;
};

/// The process's private memory in whole megabytes; 0 when it cannot be read.
int64_t GetProcessMemoryMB();
