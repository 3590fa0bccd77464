// Finding, connecting and locking devices.

#include <atomic>
#include <cstring>
#include <map>

#include "device_lock.h"
#include "frame.h"
#include "keycore/discovery.h"
#include "keycore/scsi_link.h"
#include "keycore/secure_channel.h"
#include "platform/clock.h"

using namespace otg;

namespace {

constexpr uint32_t kMaxDevices = 10;
constexpr std::chrono::milliseconds kEventLookInterval{100};

/// By index in the drive scan.
std::map<uint32_t, std::string> g_listed_names;
std::atomic<bool> g_wait_cancelled = false;

std::optional<KeyDevice> open_briefly(uint32_t index) {
    auto link = index < kMaxDevices ? OpenUDisk(index) : nullptr;
    return link ? std::optional(KeyDevice(obeying_device_lock(std::move(link)))) : std::nullopt;
}

std::string label_of(KeyDevice& device) {
    return to_text(device_info(device)).substr(kLabelOffset, kLabelSize).c_str();
}

std::string numbered(const std::string& label, uint32_t index) {
    return label + std::to_string(index + 1);
}

/// Nothing when there is no such device, or it does not answer.
std::optional<std::string> label_at(uint32_t index) {
    std::optional<std::string> label;
    if (auto device = open_briefly(index))
        result_of([&] { label = label_of(*device); });
    return label;
}

void list_afresh() {
    g_listed_names.clear();
    for (uint32_t index = 0; const auto label = label_at(index); ++index)
        g_listed_names[index] = numbered(*label, index);
}

bool is_present(std::string_view name) {
    const SecretBytes key = default_auth_key();
    for (uint32_t index = 0; auto device = open_briefly(index); ++index) {
        std::string label;
        const uint32_t result = result_of([&] {
            authenticate(*device, key.view());
            label = label_of(*device);
        });
        if (result == SAR_OK && (name == label || name == numbered(label, index)))
            return true;
    }
    return false;
}

bool is_listed_by_path(const platform::ScsiInfo& unit) {
    const std::string id = unit.hardware_id();
    return unit.kind == UnitKind::kCdRom && (id.starts_with("ven_kave") || id.starts_with("ven_finger"));
}

}  // namespace

uint32_t SKF_WaitForDevEvent(char* szDevName, uint32_t* pulDevNameLen, uint32_t* pulEvent) {
    std::optional<std::string> before;
    uint32_t result = call({szDevName, pulDevNameLen, pulEvent}, [&] {
        g_wait_cancelled = false;
        if (open_briefly(0))
            before = label_at(0).value_or("");
    });
    // The library mutex is held for one look at a time.
    for (bool changed = false; result == SAR_OK && !changed;) {
        platform::system_clock().sleep_for(kEventLookInterval);
        result = call({}, [&] {
            require(!g_wait_cancelled, SAR_FAIL);
            changed = open_briefly(0).has_value() != before.has_value();
            if (!changed)
                return;
            *pulEvent = before ? DEV_EVENT_REMOVED : DEV_EVENT_INSERTED;
            Output(szDevName, pulDevNameLen).put((before ? before : label_at(0)).value_or("") + '\0');
            --*pulDevNameLen;
        });
    }
    return result;
}

uint32_t SKF_CancelWaitForDevEvent() {
    g_wait_cancelled = true;
    return SAR_OK;
}

uint32_t SKF_EnumDev(int32_t bPresent, char* szNameList, uint32_t* pulSize) {
    return call({pulSize}, [&] {
        if (bPresent == 1)
            list_afresh();
        else
            std::erase_if(g_listed_names, [](const auto& entry) { return !open_briefly(entry.first); });
        require(!g_listed_names.empty(), SAR_FAIL);
        std::string list;
        for (const auto& [index, name] : g_listed_names)
            list += name + '\0';
        Output(szNameList, pulSize).put(list + '\0');
    });
}

uint32_t SKF_ConnectDev(const char* szName, DEVHANDLE* phDev) {
    return call({szName, phDev}, [&] {
        for (uint32_t index = 0; index < kMaxDevices; ++index) {
            const auto label = label_at(index);
            if (auto link = label && numbered(*label, index) == szName ? OpenUDisk(index) : nullptr) {
                *phDev = add_device(std::move(link));
                return;
            }
        }
        throw Failure{SAR_UNKNOWNERR};
    });
}

uint32_t SKF_DisConnectDev(DEVHANDLE hDev) {
    return call({hDev}, [&] {
        close_applications_of(*object_of(hDev, Kind::kDevice));
        if (holds_device_lock(hDev))
            unlock_devices();
        close_handle(hDev);
    });
}

uint32_t SKF_GetDevState(const char* szDevName, uint32_t* pulDevState) {
    return call({szDevName, pulDevState}, [&] { *pulDevState = is_present(szDevName); });
}

uint32_t SKF_SetLabel(DEVHANDLE hDev, const char* szLabel) {
    return call({hDev, szLabel}, [&] {
        const std::string_view label = szLabel;
        require(label.size() <= kLabelSize);
        send_to_device(hDev, Command(Ins::kSetLabel).bytes(label));
    });
}

uint32_t SKF_GetDevInfo(DEVHANDLE hDev, DEVINFO* pDevInfo) {
    static_assert(sizeof(DEVINFO) == kDeviceInfoSize);
    return call({hDev, pDevInfo}, [&] {
        std::memcpy(pDevInfo, device_info(*object_of(hDev, Kind::kDevice)->device()).data(), kDeviceInfoSize);
    });
}

uint32_t SKF_LockDev(DEVHANDLE hDev, uint32_t ulTimeOut) {
    return call({hDev}, [&] {
        object_of(hDev, Kind::kDevice);
        lock_devices(hDev, std::chrono::milliseconds(ulTimeOut));
    });
}

uint32_t SKF_UnlockDev(DEVHANDLE hDev) {
    return call({hDev}, [&] {
        object_of(hDev, Kind::kDevice);
        unlock_devices();
    });
}

uint32_t SKF_Transmit(DEVHANDLE hDev, const uint8_t* pbCommand, uint32_t ulCommandLen, uint8_t* pbData,
                      uint32_t* pulDataLen) {
    return call({hDev, pbCommand, pulDataLen}, [&] {
        Output(pbData, pulDataLen)
            .put(send_to_device(hDev, Command(input(pbCommand, ulCommandLen, limits::kCommandRecord))).rest());
    });
}

int32_t KV_OpenDev(DEVHANDLE* phDev) {
    const uint32_t result = call({phDev}, [&] {
        auto link = open_first_key_unit(UnitKind::kCdRom).device;
        if (!link)
            link = open_first_key_unit(UnitKind::kDisk).device;
        require(link != nullptr, SAR_FAIL);
        *phDev = add_device(std::move(link));
    });
    return result == SAR_OK;
}

uint32_t KV_GetDeviceListFullName(uint32_t* pulCount, char* szPaths) {
    return call({pulCount, szPaths}, [&] {
        std::memset(szPaths, 0, size_t{KV_MAX_PATHS} * KV_PATH_SIZE);
        size_t count = 0;
        for (const platform::ScsiInfo& unit : platform::scsi_devices())
            if (count < KV_MAX_PATHS && is_listed_by_path(unit) && ScsiLink::open(unit.path).device)
                unit.path.copy(szPaths + KV_PATH_SIZE * count++, KV_PATH_SIZE - 1);
        *pulCount = static_cast<uint32_t>(count);
        require(count > 0, SAR_FAIL);
    });
}

uint32_t KV_OpenDeviceExFull(const char* szPath, DEVHANDLE* phDev) {
    return call({szPath, phDev}, [&] {
        auto link = ScsiLink::open(szPath).device;
        require(link && link->answers_as_key_device(), SAR_FAIL);
        *phDev = add_device(std::move(link));
    });
}
