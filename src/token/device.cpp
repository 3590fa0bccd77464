#include "device.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "trace.h"

namespace token {

uint32_t AbstractDev::transmit(ByteView command, Bytes* reply, const Bytes* scsi_header) {
    if (reply)
        reply->clear();
    if (command.size() < 4)
        return kNoAnswer;
    const platform::NamedLock::Guard held(device_lock(deviceName()));
    note("->%08x%zu", load_be<uint32_t>(command), command.size());
    std::optional<Bytes> whole = exchange(command, scsi_header);
    // Replies carry keys that the token made: the whole reply goes with nothing left of it.
    const struct Wiped {
        std::optional<Bytes>& bytes;
        ~Wiped() {
            if (bytes)
                wipe(bytes->data(), bytes->size());
        }
    } wiped{whole};
    if (!whole || whole->size() < 2) {
        note("<-[SW:0x%x]%d", kNoAnswer, 0);
        return kNoAnswer;
    }
    const uint32_t status = load_be<uint16_t>(ByteView(*whole).last(2));
    if (reply)
        reply->assign(whole->begin(), whole->end() - 2);
    note("<-[SW:0x%x]%zu", status, whole->size() - 2);
    return status;
}

const std::shared_ptr<AbstractDev>& null_device() {
    // Never destroyed: the monitor thread may still ask for it while the process ends.
    static const auto* none = new std::shared_ptr<AbstractDev>(std::make_shared<AbstractDev>());
    return *none;
}

namespace {

/// The locks of the devices met so far, by device name.
class DevLocks {
public:
    platform::NamedLock find_or_create(const std::string& device_name) {
        std::string lock_name = device_name;
        std::ranges::replace(lock_name, '\\', '-');
        const std::scoped_lock lock(m_mutex);
        auto found = m_locks.find(lock_name);
        if (found == m_locks.end()) {
            found = m_locks.emplace(lock_name, platform::NamedLock(lock_name)).first;
            if (!found->second.usable())
                note("Error, CreateMutex(), GetLastError() = 0x%x\n", errno);
        }
        return found->second;
    }

private:
    std::mutex m_mutex;
    std::map<std::string, platform::NamedLock> m_locks;
};

}  // namespace

platform::NamedLock device_lock(const std::string& device_name) {
    // Never destroyed: the monitor thread may still lock a device while the process ends.
    static auto* locks = new DevLocks;
    return locks->find_or_create(device_name);
}

}  // namespace token
