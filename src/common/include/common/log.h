#pragma once

#include <sstream>

#include "platform/file.h"

enum class LogLevel { kOk, kFatal, kError, kWarn, kInfo, kDebug };

/// Writes one line into this deliverable's log: `QZ_LOG(kError) << "open failed, rv = " << code;`
/// Texts are given in UTF-8. Without a log, or above its threshold, the operands are not evaluated.
#define QZ_LOG(level)                                                                                       \
    for (QZLog* qz_log = QZLog::current(); qz_log && qz_log->is_enabled(LogLevel::level); qz_log = nullptr) \
    qz_log->begin_line(LogLevel::level, __FILE__, __LINE__)

/// The text log of the reader family: GBK with CR LF. Each line reaches the file in a single append, so threads and
/// processes may share one. Nothing here reports a failure to write.
class QZLog {
public:
    /// Collects one line and writes it at the end of the statement.
    class Line {
    public:
        Line(const QZLog& log, std::string_view prefix);
        Line(const Line&) = delete;
        Line& operator=(const Line&) = delete;
        ~Line();

        template <typename T>
        Line& operator<<(const T& piece) {
            m_text << piece;
            return *this;
        }
        Line& operator<<(const platform::Path& path) { return *this << path.native(); }

    private:
        const QZLog& m_log;
        std::ostringstream m_text;
    };

    /// Levels above the threshold are dropped. kDebug counts as kInfo.
    explicit QZLog(LogLevel threshold = LogLevel::kInfo);
    QZLog(const QZLog&) = delete;
    QZLog& operator=(const QZLog&) = delete;
    ~QZLog();

    /// The log of the program or shared library that the calling code is part of; null while it has none.
    static QZLog* current();
    /// Holds until this log is destroyed, which must be after the deliverable's threads have ended.
    void make_current();

    /// Appends to the file, or starts it afresh when it has reached 10 MB, and writes the version banner.
    bool open(const platform::Path& path);

    bool is_enabled(LogLevel level) const { return level <= m_threshold; }
    Line begin_line(LogLevel level, std::string_view source_file, int source_line) const;

    /// A line with nothing but the time and `position` before its text.
    Line begin_untagged_line(std::string_view source_file, std::string_view position) const;

    static std::string time_text();

private:
    void write(std::string_view utf8) const;

    LogLevel m_threshold;
    platform::Descriptor m_file;
};

/// Gives a shared library its log: `file_name` in the log folder for `cache_path`, open until the process ends.
/// Only the first successful call does anything. False when there is no log folder.
bool open_module_log(std::string_view file_name, const std::string& cache_path);

/// Base 10 is filled with zeros to `width`, base 16 to 8 digits and base 8 to 12. Other bases give the empty text.
std::string num_to_str(int64_t number, int width, int base);
