#include "engine.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "GmToken.h"
#include "frame.h"
#include "platform/clock.h"
#include "platform/descriptor.h"
#include "platform/folders.h"
#include "platform/text.h"

namespace token::engine {
namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 20000ms;
constexpr auto kLookAgain = 1ms;

enum class Outcome { kTaken, kTimedOut, kUnavailable };

/// The "big data cipher lock": one sequence at a time, among all of this user's processes. A system mutex would
/// belong to the thread that took it, but a sequence begun on one thread may end on any other, as any thread may use
/// a handle. So across processes it is a lock on a file, which belongs to the process and which the kernel lets go
/// when the process ends; within the process the holders take turns here. The thread that has the turn has it again
/// at once, as it would have a system mutex.
class BulkLock {
public:
    Outcome take(std::chrono::milliseconds patience) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        std::unique_lock lock(m_mutex);
        if (m_count > 0 && m_owner == std::this_thread::get_id()) {
            ++m_count;
            return Outcome::kTaken;
        }
        if (!m_changed.wait_until(lock, deadline, [&] { return m_count == 0; }))
            return Outcome::kTimedOut;
        // The turn is this thread's while it waits for the other processes.
        m_count = 1;
        m_owner = std::this_thread::get_id();
        lock.unlock();
        const Outcome outcome = take_file(deadline);
        lock.lock();
        if (outcome != Outcome::kTaken) {
            m_count = 0;
            m_changed.notify_all();
        }
        return outcome;
    }

    /// By any thread of the process.
    void give_back() {
        const std::scoped_lock lock(m_mutex);
        if (m_count == 0 || --m_count > 0)
            return;
        flock(m_file.get(), LOCK_UN);
        m_changed.notify_all();
    }

    /// In a forked child, of the parent's lock: closes the child's copy of the open file, so that only the parent holds
    /// its lock. The one thread of the child does this before anything else may run.
    void forsake() { m_file = platform::Descriptor(); }

private:
    Outcome take_file(std::chrono::steady_clock::time_point deadline) {
        if (!m_file) {
            const platform::Path folder = platform::runtime_folder();
            if (folder.empty())
                return Outcome::kUnavailable;
            const platform::Path path = folder / (platform::percent_encode("big data cipher lock") + ".turn");
            m_file = platform::Descriptor(open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (!m_file)
                return Outcome::kUnavailable;
        }
        while (flock(m_file.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR)
                return Outcome::kUnavailable;
            if (std::chrono::steady_clock::now() >= deadline)
                return Outcome::kTimedOut;
            platform::system_clock().sleep_for(kLookAgain);
        }
        return Outcome::kTaken;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
    std::thread::id m_owner;
    /// Opened by the thread that has the turn, and only then.
    platform::Descriptor m_file;
};

/// Which process's lock a holder took: a forked child is another process, and its copies of its parent's holders hold
/// nothing of its own.
std::atomic<unsigned> g_lineage{0};
std::atomic<BulkLock*> g_bulk_lock{nullptr};

/// A forked child shares its parent's open lock file, and a lock on a file belongs to the open file: the child would
/// hold the lock whenever its parent did, and could let go of the parent's. Its copy of the parent's turn, caught in
/// whatever state the parent's threads left it, stays unused; the child starts with a lock of its own.
void start_afresh_in_child() {
    g_bulk_lock.load()->forsake();
    g_bulk_lock = new BulkLock;
    ++g_lineage;
}

BulkLock& bulk_lock() {
    // Never destroyed: a holder may still have the lock while the process ends.
    static std::once_flag made;
    std::call_once(made, [] {
        g_bulk_lock = new BulkLock;
        pthread_atfork(nullptr, nullptr, start_afresh_in_child);
    });
    return *g_bulk_lock.load();
}

/// For each token, the handle that one of its single resources serves now.
class Holders {
public:
    void set(const std::string& device, const void* handle) {
        const std::scoped_lock lock(m_mutex);
        m_handles[device] = handle;
    }
    bool is(const std::string& device, const void* handle) const {
        const std::scoped_lock lock(m_mutex);
        const auto found = m_handles.find(device);
        return found != m_handles.end() && found->second == handle;
    }

private:
    mutable std::mutex m_mutex;
    std::map<std::string, const void*> m_handles;
};

Holders g_engines;
Holders g_session_keys;

}  // namespace

void acquire(Holder& holder) {
    if (holder.locked && holder.lineage == g_lineage)
        return;
    const Outcome outcome = bulk_lock().take(kPatience);
    require(outcome != Outcome::kTimedOut, SAR_TIMEOUTERR);
    require(outcome != Outcome::kUnavailable, SAR_FAIL);
    holder.locked = true;
    holder.lineage = g_lineage;
}

void release(Holder& holder) {
    if (std::exchange(holder.locked, false) && holder.lineage == g_lineage)
        bulk_lock().give_back();
}

void claim(const std::string& device, const void* handle) {
    g_engines.set(device, handle);
}

bool owns(const std::string& device, const void* handle) {
    return g_engines.is(device, handle);
}

void hold_session_key(const std::string& device, const void* handle) {
    g_session_keys.set(device, handle);
}

bool holds_session_key(const std::string& device, const void* handle) {
    return g_session_keys.is(device, handle);
}

}  // namespace token::engine
