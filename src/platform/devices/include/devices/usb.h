#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/descriptor.h"

/// The one seam between the suite and USB hardware. Behind it stands the kernel (udev, SG_IO, hidraw) or, when
/// `kSimulatedDevicesVariable` names a folder, the simulators in that folder and nothing else. Both carry the same
/// bytes.
namespace platform {

constexpr const char* kSimulatedDevicesVariable = "VEMO_SIMULATED_DEVICES";

struct UsbId {
    uint16_t vendor = 0;
    uint16_t product = 0;

    bool operator==(const UsbId&) const = default;
};

/// One entry for each device that is plugged in. Nothing when the list cannot be had.
std::optional<std::vector<UsbId>> usb_devices();

/// The outcome of opening a device.
template <typename Device>
struct Opened {
    std::unique_ptr<Device> device;  ///< null on failure
    bool access_denied = false;      ///< it is there, but not for this process
};

/// Plugging one device in gives a notice for the device itself and one for each interface that it offers.
struct PlugNotice {
    enum class Kind { kUsbDevice, kScsi, kHid };

    Kind kind = Kind::kUsbDevice;
    bool arrived = false;  ///< false: it was removed
    UsbId id;              ///< of a kUsbDevice only
    std::string path;      ///< of an interface, as it is listed and opened
};

/// Tells of every arrival and removal after its start, in order. For one thread at a time.
class PlugMonitor {
public:
    /// Null when the system gives no notices.
    static std::unique_ptr<PlugMonitor> start();
    virtual ~PlugMonitor() = default;

    /// Nothing when the deadline passes or the waker is raised first.
    virtual std::optional<PlugNotice> next(Deadline deadline, const Waker* waker = nullptr) = 0;
};

}  // namespace platform
