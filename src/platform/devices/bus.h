#pragma once

#include "devices/hid.h"
#include "devices/scsi.h"
#include "platform/file.h"

namespace platform {

struct HidInterface {
    std::string path;
    UsbId id;
    Bytes descriptor;
};

/// What the kernel and the simulators each provide. Lists come in any order.
class Bus {
public:
    virtual ~Bus() = default;

    virtual std::optional<std::vector<UsbId>> usb_devices() = 0;
    virtual std::vector<ScsiInfo> scsi_devices() = 0;
    virtual std::vector<HidInterface> hid_interfaces() = 0;
    virtual Opened<ScsiDevice> open_scsi(const std::string& path) = 0;
    virtual Opened<HidDevice> open_hid(const std::string& path) = 0;
    virtual std::unique_ptr<PlugMonitor> monitor() = 0;
};

std::unique_ptr<Bus> kernel_bus();
std::unique_ptr<Bus> simulated_bus(const Path& folder);

}  // namespace platform
