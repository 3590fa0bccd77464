#include "device_lock.h"

#include <unistd.h>

#include <csignal>
#include <cstring>

#include "frame.h"
#include "platform/clock.h"
#include "platform/folders.h"

namespace otg {
namespace {

using namespace std::chrono_literals;

struct LockRecord {
    int64_t process;
    DEVHANDLE owner;
    std::chrono::milliseconds start;
    std::chrono::milliseconds lifetime;

    bool is_ours() const { return process == getpid(); }
    bool has_expired() const { return lifetime != 0ms && platform::system_clock().ticks() - start >= lifetime; }
    bool is_orphaned() const { return kill(static_cast<pid_t>(process), 0) != 0; }
};

platform::Path record_file() {
    return platform::runtime_folder() / "KaveKey.owner";
}

std::optional<LockRecord> lock_in_force() {
    const auto stored = platform::read_file(record_file());
    LockRecord record{};
    if (!stored || stored->size() != sizeof record)
        return std::nullopt;
    std::memcpy(&record, stored->data(), sizeof record);
    if (!record.has_expired() && !record.is_orphaned())
        return record;
    unlock_devices();
    return std::nullopt;
}

class ObedientLink final : public Link {
public:
    ObedientLink(std::unique_ptr<Link> link, DEVHANDLE handle) : m_link(std::move(link)), m_handle(handle) {}

    std::optional<Bytes> exchange(ByteView command, size_t reply_capacity) override {
        while (must_wait()) {
            platform::NamedLock mutex = library_mutex();
            mutex.release();
            platform::system_clock().sleep_for(1ms);
            require(mutex.take() != platform::NamedLock::Result::kUnavailable, kNoLibraryMutex);
        }
        return m_link->exchange(command, reply_capacity);
    }

private:
    bool must_wait() const {
        const auto lock = lock_in_force();
        return lock && (!lock->is_ours() || (m_handle && lock->owner != m_handle));
    }

    std::unique_ptr<Link> m_link;
    DEVHANDLE m_handle;
};

}  // namespace

void lock_devices(DEVHANDLE owner, std::chrono::milliseconds lifetime) {
    const LockRecord record{getpid(), owner, platform::system_clock().ticks(), lifetime};
    require(platform::replace_file(record_file(), bytes_of(record), platform::Access::kOwnerOnly), SAR_FAIL);
}

void unlock_devices() {
    platform::remove_file(record_file());
}

bool holds_device_lock(DEVHANDLE device) {
    const auto lock = lock_in_force();
    return lock && lock->is_ours() && lock->owner == device;
}

std::unique_ptr<Link> obeying_device_lock(std::unique_ptr<Link> link, DEVHANDLE handle) {
    return std::make_unique<ObedientLink>(std::move(link), handle);
}

}  // namespace otg
