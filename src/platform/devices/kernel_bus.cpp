// Real devices: udev finds them, SG_IO and hidraw carry their bytes.

#include <fcntl.h>
#include <libudev.h>
#include <linux/hidraw.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "bus.h"
#include "platform/text.h"

namespace platform {
namespace {

constexpr size_t kMaxHidReport = 16384;
constexpr std::string_view kScsiDisk = "0";
constexpr std::string_view kScsiCdRom = "5";
constexpr uint8_t kRemovableMediumBit = 0x80;

template <typename T>
using Held = std::unique_ptr<T, T* (*)(T*)>;

Held<udev> new_context() {
    return {udev_new(), udev_unref};
}

std::string text_of(const char* text) {
    return text ? std::string(trimmed(text)) : std::string();
}

std::string attribute(udev_device* device, const char* name) {
    return text_of(udev_device_get_sysattr_value(device, name));
}

/// Empty when the device has no such attribute.
Bytes binary_attribute(udev_device* device, const char* name) {
    const Path path = Path(udev_device_get_syspath(device)) / name;
    const Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    Bytes bytes;
    read_some(file.get(), bytes, HID_MAX_DESCRIPTOR_SIZE, std::chrono::seconds(1));
    return bytes;
}

/// The two ids in a property of the given form. Properties, unlike attributes, outlive the device.
std::optional<UsbId> id_in(udev_device* device, const char* property, const char* form) {
    UsbId id;
    const std::string text = text_of(udev_device_get_property_value(device, property));
    return std::sscanf(text.c_str(), form, &id.vendor, &id.product) == 2 ? std::optional(id) : std::nullopt;
}

std::optional<UsbId> usb_id(udev_device* device) {
    const bool whole_device = text_of(udev_device_get_devtype(device)) == "usb_device";
    return whole_device ? id_in(device, "PRODUCT", "%hx/%hx") : std::nullopt;
}

std::optional<ScsiInfo> scsi_info(udev_device* node) {
    udev_device* unit = udev_device_get_parent_with_subsystem_devtype(node, "scsi", "scsi_device");
    const std::string type = unit ? attribute(unit, "type") : "";
    if (type != kScsiDisk && type != kScsiCdRom)
        return std::nullopt;
    const Bytes inquiry = binary_attribute(unit, "inquiry");
    return ScsiInfo{.path = text_of(udev_device_get_devnode(node)),
                    .kind = type == kScsiDisk ? ScsiInfo::Kind::kDisk : ScsiInfo::Kind::kCdRom,
                    .removable = inquiry.size() > 1 && (inquiry[1] & kRemovableMediumBit) != 0,
                    .vendor = attribute(unit, "vendor"),
                    .product = attribute(unit, "model")};
}

std::optional<HidInterface> hid_interface(udev_device* node) {
    udev_device* hid = udev_device_get_parent_with_subsystem_devtype(node, "hid", nullptr);
    const auto id = hid ? id_in(hid, "HID_ID", "%*x:%hx:%hx") : std::nullopt;
    if (!id)
        return std::nullopt;
    return HidInterface{text_of(udev_device_get_devnode(node)), *id, binary_attribute(hid, "report_descriptor")};
}

template <typename Info>
std::optional<std::vector<Info>> list(const char* subsystem, std::optional<Info> (*describe)(udev_device*)) {
    const Held<udev> context = new_context();
    const Held<udev_enumerate> search(udev_enumerate_new(context.get()), udev_enumerate_unref);
    if (!search || udev_enumerate_add_match_subsystem(search.get(), subsystem) < 0 ||
        udev_enumerate_scan_devices(search.get()) < 0)
        return std::nullopt;
    std::vector<Info> found;
    for (auto* entry = udev_enumerate_get_list_entry(search.get()); entry; entry = udev_list_entry_get_next(entry)) {
        const Held<udev_device> device(udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)),
                                       udev_device_unref);
        if (auto info = device ? describe(device.get()) : std::nullopt)
            found.push_back(std::move(*info));
    }
    return found;
}

class SgNode final : public ScsiDevice {
public:
    explicit SgNode(Descriptor node) : m_node(std::move(node)) {}

    bool send(ByteView cdb, ByteView data, std::chrono::seconds timeout) override {
        const int direction = data.empty() ? SG_DXFER_NONE : SG_DXFER_TO_DEV;
        return transfer(cdb, direction, {const_cast<uint8_t*>(data.data()), data.size()}, timeout).has_value();
    }

    std::optional<Bytes> receive(ByteView cdb, size_t capacity, std::chrono::seconds timeout) override {
        Bytes data(capacity);
        const auto moved = transfer(cdb, SG_DXFER_FROM_DEV, data, timeout);
        if (!moved)
            return std::nullopt;
        data.resize(*moved);
        return data;
    }

    bool present() override {
        sg_scsi_id id{};
        return ioctl(m_node.get(), SG_GET_SCSI_ID, &id) == 0;
    }

private:
    /// The number of bytes that were moved.
    std::optional<size_t> transfer(ByteView cdb, int direction, std::span<uint8_t> data, std::chrono::seconds timeout) {
        sg_io_hdr request{.interface_id = 'S',
                          .dxfer_direction = direction,
                          .cmd_len = static_cast<uint8_t>(cdb.size()),
                          .dxfer_len = static_cast<unsigned>(data.size()),
                          .dxferp = data.data(),
                          .cmdp = const_cast<uint8_t*>(cdb.data()),
                          .timeout = static_cast<unsigned>(std::chrono::milliseconds(timeout).count())};
        if (ioctl(m_node.get(), SG_IO, &request) != 0)
            return std::nullopt;
        if ((request.info & SG_INFO_OK_MASK) != SG_INFO_OK) {
            errno = EIO;
            return std::nullopt;
        }
        return data.size() - std::min<size_t>(std::max(request.resid, 0), data.size());
    }

    Descriptor m_node;
};

class HidrawNode final : public HidDevice {
public:
    explicit HidrawNode(Descriptor node) : m_node(std::move(node)) {}

    IoResult write(ByteView report, Deadline deadline) override { return write_all(m_node.get(), report, deadline); }

    bool set_feature(ByteView report) override {
        Bytes copy = to_bytes(report);
        return ioctl(m_node.get(), HIDIOCSFEATURE(copy.size()), copy.data()) >= 0;
    }

private:
    IoResult read_raw(Bytes& report, Deadline deadline, const Waker* waker) override {
        return read_some(m_node.get(), report, kMaxHidReport, deadline, waker);
    }

    Descriptor m_node;
};

template <typename Device, typename Node>
Opened<Device> open_node(const std::string& path) {
    Descriptor node(open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!node)
        return {.access_denied = errno == EACCES || errno == EPERM};
    return {std::make_unique<Node>(std::move(node))};
}

class UdevMonitor final : public PlugMonitor {
public:
    bool listen() {
        for (const char* subsystem : {"usb", "scsi_generic", "hidraw"})
            if (!m_monitor || udev_monitor_filter_add_match_subsystem_devtype(m_monitor.get(), subsystem, nullptr) < 0)
                return false;
        return udev_monitor_enable_receiving(m_monitor.get()) >= 0;
    }

    std::optional<PlugNotice> next(Deadline deadline, const Waker* waker) override {
        while (wait_readable(udev_monitor_get_fd(m_monitor.get()), deadline, waker) == IoResult::kDone) {
            const Held<udev_device> device(udev_monitor_receive_device(m_monitor.get()), udev_device_unref);
            if (auto notice = device ? notice_of(device.get()) : std::nullopt)
                return notice;
        }
        return std::nullopt;
    }

private:
    static std::optional<PlugNotice> notice_of(udev_device* device) {
        using Kind = PlugNotice::Kind;
        const std::string action = text_of(udev_device_get_action(device));
        const std::string subsystem = text_of(udev_device_get_subsystem(device));
        const bool arrived = action == "add";
        if (!arrived && action != "remove")
            return std::nullopt;
        if (subsystem != "usb")
            return PlugNotice{.kind = subsystem == "hidraw" ? Kind::kHid : Kind::kScsi,
                              .arrived = arrived,
                              .path = text_of(udev_device_get_devnode(device))};
        const auto id = usb_id(device);
        return id ? std::optional(PlugNotice{Kind::kUsbDevice, arrived, *id}) : std::nullopt;
    }

    Held<udev> m_context = new_context();
    // The "udev" source speaks after the rules have run, so an announced node has its final access rights.
    Held<udev_monitor> m_monitor{udev_monitor_new_from_netlink(m_context.get(), "udev"), udev_monitor_unref};
};

class KernelBus final : public Bus {
public:
    std::optional<std::vector<UsbId>> usb_devices() override { return list("usb", usb_id); }

    std::vector<ScsiInfo> scsi_devices() override {
        return list("scsi_generic", scsi_info).value_or(std::vector<ScsiInfo>());
    }

    std::vector<HidInterface> hid_interfaces() override {
        return list("hidraw", hid_interface).value_or(std::vector<HidInterface>());
    }

    Opened<ScsiDevice> open_scsi(const std::string& path) override { return open_node<ScsiDevice, SgNode>(path); }
    Opened<HidDevice> open_hid(const std::string& path) override { return open_node<HidDevice, HidrawNode>(path); }

    std::unique_ptr<PlugMonitor> monitor() override {
        auto monitor = std::make_unique<UdevMonitor>();
        return monitor->listen() ? std::move(monitor) : nullptr;
    }
};

}  // namespace

std::unique_ptr<Bus> kernel_bus() {
    return std::make_unique<KernelBus>();
}

}  // namespace platform
