/*
 * Keeps one log for the process behind a mutex. A message passes the level check, is built as a
 * UTF-8 line, and goes through write_line to the shared PDFSigLogObject, which appends it to the
 * file as GBK and empties the file at the size limit. Each LockedLog holds the mutex for as long
 * as it lives, and the mutex is not recursive, so a thread must drop one before it calls anything
 * that makes another. The check and the write lock separately, so the write looks again whether a
 * log and a file exist.
 */
#include "log.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "common/version.h"
#include "error.h"
#include "model/pdf_text.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/text.h"

namespace pdfseal {
namespace {

struct TagInfo {
    const char* text;
    int lowest_level;
};

// Indexed by the value of LogTag, so the order must follow that enum. A tag is written when the
// set level is at least its number: at LOG_LEVEL_WARN (3) the fatal, error and warning tags pass,
// while info, success and debug do not. The minimum lets fatal pass at any level.
constexpr TagInfo kTags[] = {
    {"[FATAL]", std::numeric_limits<int>::min()},
    {"[ERROR]", LOG_LEVEL_ERROR},
    {"[WARN]", LOG_LEVEL_WARN},
    {"[INFO]", LOG_LEVEL_INFO},
    {"[SUCCESS]", LOG_LEVEL_INFO},
    {"[DEBUG]", LOG_LEVEL_DEBUG},
};

std::string currentTimeText() {
    return platform::readable_time_text(platform::local_time(platform::system_clock().now()));
}

// Without a '/', rfind gives npos, and npos + 1 wraps to 0, so the whole path is returned.
std::string file_name_of(std::string_view path) {
    return std::string(path.substr(path.rfind('/') + 1));
}

// Does no locking of its own; LockedLog provides that. It may exist without a file, and then still
// holds the level, the limit and the tallies.
class PDFSigLogObject {
public:
    int m_level = LOG_LEVEL_DEBUG;
    uint32_t m_maxBytes = 1U << 30;

    bool is_open() const { return static_cast<bool>(m_file); }

    unsigned openLogFile(const platform::Path& folder) {
        if (folder.empty())
            return kBadPath;
        // Replaces the descriptor before the check, so a failed open leaves no log file open,
        // whereas an empty folder returns above with the current file untouched.
        m_file = platform::open_log_file(folder / "PdfSealCore.log");
        if (!m_file)
            return kCannotCreateFile;
        // Earlier runs' lines count towards the limit, so that the file stays within it however often it is opened.
        m_bytesWritten = static_cast<uint64_t>(std::max<off_t>(lseek(m_file.get(), 0, SEEK_END), 0));
        // Kept in a member because roll() puts it at the head of the emptied file again.
        m_banner = "-----------------Version: " + std::string(get_file_version_text()) + "-------------------\r\n";
        print(m_banner);
        write(m_banner);
        return kOk;
    }

    void writeRaw(std::string_view line) {
        if (!m_file)
            return;
        // Counts GBK bytes, the size on disk, not the UTF-8 length of the line. The limit is
        // tested after the write: with a limit of 1000 and 950 counted, a line of 100 bytes brings
        // 1050, and the file is emptied, that line included.
        m_bytesWritten += write(line);
        if (m_bytesWritten >= m_maxBytes)
            roll();
    }

    // Failures are not counted but derived: 5 signed in total and 3 successfully gives 2 failed.
    // This holds only if callers count the total as well as each success.
    void writeSummary() {
        const std::string header = "\t------------------------Vemo PDF签名库C++核心库日志文件\t日志记录结束时间：" +
                                   currentTimeText() + "------------------------\r\n";
        print(header);
        write("\r\n" + header +
              platform::formatted("[The files has been signed totally]\t%d\r\n"
                                  "[The files has been signed successfully]\t %d\r\n"
                                  "[The files has been signed failed]\t%d\r\n"
                                  "[The files has been verified totally]\t%d\r\n"
                                  "[The files has been verified successfully]\t%d\r\n"
                                  "[The files has been verified failed]\t%d\r\n",
                                  m_signedTotal, m_signedOk, m_signedTotal - m_signedOk, m_verifiedTotal, m_verifiedOk,
                                  m_verifiedTotal - m_verifiedOk));
    }

    void count(Tally tally) {
        // Indexed by the value of Tally, so the order must follow that enum.
        constexpr int PDFSigLogObject::*kCounters[] = {
            &PDFSigLogObject::m_signedTotal,
            &PDFSigLogObject::m_signedOk,
            &PDFSigLogObject::m_verifiedTotal,
            &PDFSigLogObject::m_verifiedOk,
        };
        ++(this->*kCounters[static_cast<size_t>(tally)]);
    }

private:
    static void print(const std::string& text) { std::fputs(text.c_str(), stdout); }

    // Gives the converted size even when no file is open and nothing was written.
    size_t write(std::string_view text) const {
        const std::string gbk = platform::to_gbk(text);
        if (m_file)
            platform::write_all(m_file.get(), gbk);
        return gbk.size();
    }

    /// Starts the file afresh. Were the old lines left beyond the new ones, the next run, which appends, would find
    /// the file at its limit and roll over this run's lines at once.
    void roll() {
        (void)ftruncate(m_file.get(), 0);
        // Correct only because the file was just emptied; the count would otherwise pass the limit
        // again at the next line.
        m_bytesWritten = 0;
        const std::string line =
            m_banner + "\t-----------------------" + currentTimeText() +
            platform::formatted("\tThread id=%d\tBegin to roll log back %uth times......-----------------------\r\n",
                                gettid(), ++m_rollCount);
        print(line);
        write(line);
    }

    platform::Descriptor m_file;
    int m_signedOk = 0;
    std::string m_banner;
    int m_signedTotal = 0;
    int m_verifiedOk = 0;
    int m_verifiedTotal = 0;
    uint64_t m_bytesWritten = 0;
    unsigned m_rollCount = 0;
};

/// Gives access to the process's log object, which may be absent, and keeps other threads out meanwhile.
class LockedLog {
public:
    // Test the object as a bool first: with no log there is nothing to point to.
    PDFSigLogObject* operator->() { return &*m_shared.log; }
    explicit operator bool() const { return m_shared.log.has_value(); }

    // Creates the log with default settings on first use, so the level and the limit can be set
    // before openLog, which keeps them.
    PDFSigLogObject& created() { return m_shared.log ? *m_shared.log : m_shared.log.emplace(); }

    // The reset discards the settings and tallies too, so a log created later starts with debug
    // level, a 1 GiB limit and zero counts.
    void close() {
        if (m_shared.log)
            m_shared.log->writeSummary();
        m_shared.log.reset();
    }

private:
    struct Shared {
        std::mutex mutex;
        std::optional<PDFSigLogObject> log;
    };

    /// Never destroyed: a caller's static objects may still use the library while the process exits.
    static Shared& shared() {
        static Shared* const instance = new Shared;
        return *instance;
    }

    // Must stay declared before m_lock: members are initialised in this order, and the lock takes
    // its mutex from this reference.
    Shared& m_shared = shared();
    std::scoped_lock<std::mutex> m_lock{m_shared.mutex};
};

void write_line(const std::string& line) {
    // A variable declared in the `if` lives to the end of the statement, so the mutex is held
    // during the write.
    if (LockedLog log; log)
        log->writeRaw(line);
}

}  // namespace

// False without a log or without an open file, whatever the tag. The lock is released on return,
// so the caller can go on to write.
bool is_logged(LogTag tag) {
    LockedLog log;
    return log && log->is_open() && log->m_level >= kTags[static_cast<size_t>(tag)].lowest_level;
}

void writeMessage(LogTag tag, std::string_view message, Where where) {
    if (!is_logged(tag))
        return;
    write_line(joined("\t", currentTimeText(), " Thread id:", gettid(), "\t[", file_name_of(where.file), ":",
                      where.line, "]", kTags[static_cast<size_t>(tag)].text, "\t", message, "\r\n"));
}

void writeValue(LogTag tag, std::string_view message, std::string_view name, const LogValue& value, Where where) {
    if (is_logged(tag))
        writeMessage(tag, std::visit([&](auto shown) { return joined(message, ",", name, "=", shown); }, value), where);
}

// Returns false in every case, so a function with a bool result can log and leave in one
// statement.
bool refused(std::string_view message, Where where) {
    writeMessage(LogTag::kError, message, where);
    return false;
}

bool refused(std::string_view message, std::string_view name, const LogValue& value, Where where) {
    writeValue(LogTag::kError, message, name, value, where);
    return false;
}

void count_in_log(Tally tally) {
    if (LockedLog log; log)
        log->count(tally);
}

PDFSigTraceScope::PDFSigTraceScope(std::string_view function, Where where) {
    // An empty m_place marks the scope as untraced, and the destructor then writes nothing, even
    // if debug logging was turned on meanwhile.
    if (!is_logged(LogTag::kDebug))
        return;
    m_place = joined(file_name_of(where.file), ":", function);
    m_start = platform::system_clock().ticks();
    writeTrace(true);
}

PDFSigTraceScope::~PDFSigTraceScope() {
    if (!m_place.empty())
        writeTrace(false);
}

// Goes straight to write_line without a level check, so an Enter line gets its Leave line even if
// the level was lowered in between, provided the file is still open.
void PDFSigTraceScope::writeTrace(bool entering) const {
    const std::string event = entering ? "] [DEBUG]Enter"
                                       : joined("] [DEBUG]Leave", " Time elapsed={",
                                                (platform::system_clock().ticks() - m_start).count(), " ms}");
    write_line(joined("\t", currentTimeText(), "\tThread id=", gettid(), "\t[", m_place, event, "\r\n"));
}

}  // namespace pdfseal

using namespace pdfseal;

// Destroying any PDFSigLogger object closes the log of the whole process.
PDFSigLogger::~PDFSigLogger() {
    LockedLog().close();
}

unsigned PDFSigLogger::createLog() {
    LockedLog().created();
    return kOk;
}

unsigned PDFSigLogger::openLog(const char* folder, const int& len) {
    if (!folder || len <= 0)
        return kCannotCreateFile;
    return guarded([&] {
        const std::string path = path_from_caller({folder, static_cast<size_t>(len)});
        // The temporary LockedLog ends with this statement. Held in a named variable, it would
        // still own the mutex when writeValue locks it again, and the thread would deadlock.
        const unsigned code = LockedLog().created().openLogFile(path);
        writeValue(LogTag::kSuccess, "setLogPath...success", "pLogPath", path);
        return code;
    });
}

unsigned PDFSigLogger::setLogLevel(LOG_LEVEL level) {
    LockedLog().created().m_level = level;
    return kOk;
}

// The conversion to unsigned turns a negative number into a large limit: -1 gives 4294967295. With
// 0, every line written empties the file.
unsigned PDFSigLogger::setLogMaxBytes(const int& bytes) {
    LockedLog().created().m_maxBytes = static_cast<uint32_t>(bytes);
    return kOk;
}

void PDFSigLogger::closeLog() {
    // Has to come before the close, since afterwards there is no log to take the line.
    writeMessage(LogTag::kSuccess, "Log object was released!");
    LockedLog().close();
}
