#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "bus.h"
#include "platform/text.h"

namespace platform {
namespace {

std::unique_ptr<Bus> chosen_bus() {
    const char* folder = secure_getenv(kSimulatedDevicesVariable);
    return folder && *folder ? simulated_bus(folder) : kernel_bus();
}

template <typename Device>
std::vector<Device> in_number_order(std::vector<Device> devices) {
    std::sort(devices.begin(), devices.end(),
              [](const Device& a, const Device& b) { return strverscmp(a.path.c_str(), b.path.c_str()) < 0; });
    return devices;
}

}  // namespace

std::optional<std::vector<UsbId>> usb_devices() {
    return chosen_bus()->usb_devices();
}

std::unique_ptr<PlugMonitor> PlugMonitor::start() {
    return chosen_bus()->monitor();
}

std::string ScsiInfo::hardware_id() const {
    std::string id = ascii_lower("ven_" + vendor + "&prod_" + product);
    std::replace(id.begin(), id.end(), ' ', '_');
    return id;
}

std::vector<ScsiInfo> scsi_devices() {
    return in_number_order(chosen_bus()->scsi_devices());
}

Opened<ScsiDevice> ScsiDevice::open(const std::string& path) {
    return chosen_bus()->open_scsi(path);
}

std::vector<HidInfo> hid_devices() {
    std::vector<HidInfo> devices;
    for (const HidInterface& interface : in_number_order(chosen_bus()->hid_interfaces()))
        for (const HidCollection& collection : parse_report_descriptor(interface.descriptor))
            devices.push_back({interface.path, interface.id, collection});
    return devices;
}

Opened<HidDevice> HidDevice::open(const HidInfo& info) {
    Opened<HidDevice> opened = chosen_bus()->open_hid(info.path);
    if (opened.device)
        opened.device->m_input_ids = info.collection.input_ids;
    return opened;
}

IoResult HidDevice::read(Bytes& report, Deadline deadline, const Waker* waker) {
    for (;;) {
        report.clear();
        if (const IoResult result = read_raw(report, deadline, waker); result != IoResult::kDone)
            return result;
        if (m_input_ids.contains(0))
            report.insert(report.begin(), 0);
        if (!report.empty() && m_input_ids.contains(report[0]))
            return IoResult::kDone;
    }
}

void HidDevice::flush_input() {
    Bytes report;
    while (read_raw(report, std::chrono::seconds(0), nullptr) == IoResult::kDone)
        report.clear();
}

}  // namespace platform
