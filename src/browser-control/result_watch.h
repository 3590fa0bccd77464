#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/file.h"
#include "result_claim.h"

/// What one watch looks for.
struct WatchOrder {
    platform::Path result_file;
    /// UTF-8. A result file of another document is not taken.
    std::string doc_id;
    /// Above 0: give up after this long and end the reader. Otherwise wait while the reader runs.
    int32_t timeout_ms = 0;
    /// With signing on the server the reader never runs, so only the file is waited for.
    bool server_signing = false;
    /// The instance whose result is waited for; a result for another is not taken.
    result_claim::Owner owner = 0;
};

/// What the watch needs to know of the reader, and do to it.
struct ReaderProbe {
    std::function<bool()> running;
    std::function<void()> end;
};

/// Waits on a thread of its own for the reader's result file, takes its text and deletes it. It reports once:
/// the text, or nothing when none came (or the file could not be read). It does not report when it is stopped.
/// Destruction stops it and waits for its thread.
class ResultWatch {
public:
    using Report = std::function<void(std::optional<std::string> result)>;

    ResultWatch(WatchOrder order, ReaderProbe reader, Report report);
    ~ResultWatch();

    void stop();

private:
    void run();
    /// False when stopped during the pause.
    bool pause(std::chrono::milliseconds duration);
    /// The file, when it is there and ours.
    bool found() const;
    void deliver();
    void give_up();

    WatchOrder m_order;
    ReaderProbe m_reader;
    Report m_report;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

/// Whether the file is there and this process may read and write it.
bool find_result_file(const platform::Path& path);

/// Whether that file is there, is for the instance `owner`, and holds the result of the document `doc_id` (UTF-8) or
/// one whose DocID cannot be read. A result of another document is another request's.
bool find_result_of(const platform::Path& path, const std::string& doc_id, result_claim::Owner owner);
