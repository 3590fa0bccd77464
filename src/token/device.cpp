#include "device.h"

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
    const std::optional<Bytes> whole = exchange(command, scsi_header);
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

platform::NamedLock device_lock(const std::string& device_name) {
    std::string lock_name = device_name;
    for (char& c : lock_name)
        if (c == '\\')
            c = '-';
    static auto* guard = new std::mutex;
    static auto* locks = new std::map<std::string, platform::NamedLock>;
    const std::scoped_lock lock(*guard);
    auto found = locks->find(lock_name);
    if (found == locks->end()) {
        found = locks->emplace(lock_name, platform::NamedLock(lock_name)).first;
        if (!found->second.usable())
            note("Error, CreateMutex(), GetLastError() = 0x%x\n", errno);
    }
    return found->second;
}

}  // namespace token
