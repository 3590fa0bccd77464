#include "engine.h"

#include <fcntl.h>
#include <sys/file.h>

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

BulkLock& bulk_lock() {
    // Never destroyed: a holder may still have the lock while the process ends.
    static auto* instance = new BulkLock;
    return *instance;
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
    if (holder.locked)
        return;
    const Outcome outcome = bulk_lock().take(kPatience);
    require(outcome != Outcome::kTimedOut, SAR_TIMEOUTERR);
    require(outcome != Outcome::kUnavailable, SAR_FAIL);
    holder.locked = true;
}

void release(Holder& holder) {
    if (std::exchange(holder.locked, false))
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
