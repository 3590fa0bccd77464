#include "engine.h"

#include <map>
#include <mutex>

#include "GmToken.h"
#include "frame.h"

namespace token::engine {
namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 20000ms;

platform::NamedLock bulk_lock() {
    return platform::NamedLock("big data cipher lock");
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
    const auto result = bulk_lock().take(kPatience);
    require(result != platform::NamedLock::Result::kTimedOut, SAR_TIMEOUTERR);
    require(result != platform::NamedLock::Result::kUnavailable, SAR_FAIL);
    holder.locked = true;
}

void release(Holder& holder) {
    if (std::exchange(holder.locked, false))
        bulk_lock().release();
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
