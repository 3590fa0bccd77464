#include "engine.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "GmToken.h"
#include "frame.h"

namespace token::engine {
namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 20000ms;

platform::NamedLock bulk_lock() {
    return platform::NamedLock("big data cipher lock");
}

bool taken(platform::NamedLock::Result result) {
    return result == platform::NamedLock::Result::kTaken || result == platform::NamedLock::Result::kTakenFromDeadOwner;
}

/// The bulk lock as this process holds it. The named mutex belongs to the thread that took it, but a sequence begun
/// on one thread may end on another, as any thread may use a handle; so a thread of its own holds the named mutex
/// while a holder of this process has the lock, and the holders of this process take turns here. The thread that
/// has the turn has it again at once, as it would have the named mutex.
class BulkLock {
public:
    platform::NamedLock::Result take(std::chrono::milliseconds patience) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        std::unique_lock lock(m_mutex);
        if (m_count > 0 && m_owner == std::this_thread::get_id()) {
            ++m_count;
            return platform::NamedLock::Result::kTaken;
        }
        if (!m_changed.wait_until(lock, deadline, [&] { return m_count == 0; }))
            return platform::NamedLock::Result::kTimedOut;
        // The turn is this thread's while its keeper waits for the named mutex.
        m_count = 1;
        m_owner = std::this_thread::get_id();
        auto turn = std::make_shared<Turn>();
        try {
            m_keeper = std::thread([this, turn, deadline] { keep(*turn, deadline); });
        } catch (const std::system_error&) {
            return end_turn(platform::NamedLock::Result::kUnavailable);
        }
        m_changed.wait(lock, [&] { return turn->outcome.has_value(); });
        if (!taken(*turn->outcome)) {
            m_keeper.join();  // it has ended, and no longer needs the mutex
            return end_turn(*turn->outcome);
        }
        m_turn = std::move(turn);
        return *m_turn->outcome;
    }

    /// By any thread of the process.
    void give_back() {
        std::unique_lock lock(m_mutex);
        if (m_count == 0 || --m_count > 0)
            return;
        m_turn->let_go = true;
        m_turn.reset();
        std::thread keeper = std::move(m_keeper);
        m_changed.notify_all();
        lock.unlock();
        keeper.join();
    }

private:
    platform::NamedLock::Result end_turn(platform::NamedLock::Result result) {
        m_count = 0;
        m_changed.notify_all();
        return result;
    }

    struct Turn {
        std::optional<platform::NamedLock::Result> outcome;
        bool let_go = false;
    };

    void keep(Turn& turn, std::chrono::steady_clock::time_point deadline) {
        platform::NamedLock named = bulk_lock();
        const auto left =
            std::max(std::chrono::steady_clock::duration::zero(), deadline - std::chrono::steady_clock::now());
        const auto result = named.take(std::chrono::ceil<std::chrono::milliseconds>(left));
        std::unique_lock lock(m_mutex);
        turn.outcome = result;
        m_changed.notify_all();
        if (!taken(result))
            return;
        m_changed.wait(lock, [&] { return turn.let_go; });
        lock.unlock();
        named.release();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
    std::thread::id m_owner;
    std::shared_ptr<Turn> m_turn;
    std::thread m_keeper;
};

BulkLock& bulk() {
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
    const auto result = bulk().take(kPatience);
    require(result != platform::NamedLock::Result::kTimedOut, SAR_TIMEOUTERR);
    require(result != platform::NamedLock::Result::kUnavailable, SAR_FAIL);
    holder.locked = true;
}

void release(Holder& holder) {
    if (std::exchange(holder.locked, false))
        bulk().give_back();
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
