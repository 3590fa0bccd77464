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

std::mutex g_mutex;
std::map<std::string, const void*> g_owners;
std::map<std::string, const void*> g_session_keys;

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
    const std::scoped_lock lock(g_mutex);
    g_owners[device] = handle;
}

bool owns(const std::string& device, const void* handle) {
    const std::scoped_lock lock(g_mutex);
    const auto found = g_owners.find(device);
    return found != g_owners.end() && found->second == handle;
}

void hold_session_key(const std::string& device, const void* handle) {
    const std::scoped_lock lock(g_mutex);
    g_session_keys[device] = handle;
}

bool holds_session_key(const std::string& device, const void* handle) {
    const std::scoped_lock lock(g_mutex);
    const auto found = g_session_keys.find(device);
    return found != g_session_keys.end() && found->second == handle;
}

}  // namespace token::engine
