/*
 * Turns descriptions of SCSI units, HID devices and plain labels into entries in one device
 * folder, named after the device with a suffix for its kind. A label only shows its fields, while
 * a port also takes frames from hosts and passes them to the handlers in the description. Each
 * SCSI request is answered with success or refusal; HID reports from a host get no answer, and
 * input reports go the other way by broadcast.
 */
#include "sim/device_bus.h"

#include <cstdlib>

#include "platform/folders.h"
#include "platform/text.h"
#include "port.h"

namespace sim {
namespace {

using platform::formatted;

constexpr const char* kFolderVariable = "VEMO_SIMULATED_DEVICES";
constexpr uint8_t kInquiry = 0x12;

// Eight header bytes, then the vendor padded or cut to 8, the product to 16, and the 4 of "1.00"
// make 36. The 31 counts what follows the fifth byte: 36 - 5.
Bytes inquiry_data(const ScsiUnit& unit) {
    const uint8_t type = unit.cd_rom ? 0x05 : 0x00;
    const uint8_t removable = unit.removable ? 0x80 : 0x00;
    return concat({Bytes{type, removable, 0x02, 0x02, 31, 0, 0, 0},
                   formatted("%-8.8s%-16.16s1.00", unit.vendor.c_str(), unit.product.c_str())});
}

std::optional<Bytes> run_command(const ScsiUnit& unit, const Frame& request) {
    const ByteView body = request.body;
    // The body is a length byte, that many command bytes, then the rest: a 6, six command bytes
    // and four more make 11. An empty command, or a length that runs past the body, is refused
    // before slicing.
    if (body.empty() || body[0] == 0 || body.size() <= body[0])
        return std::nullopt;
    const ByteView cdb = body.subspan(1, body[0]);
    const ByteView rest = body.subspan(1 + cdb.size());
    // Empty bytes mean success without data; nullopt becomes a refusal in ScsiPort.
    if (request.type == 'O')
        return unit.on_data_out && unit.on_data_out(cdb, rest) ? std::optional(Bytes()) : std::nullopt;
    if (request.type != 'I' || rest.size() != sizeof(uint32_t))
        return std::nullopt;
    if (cdb[0] == kInquiry)
        return inquiry_data(unit);
    return unit.on_data_in ? unit.on_data_in(cdb, load_le<uint32_t>(rest)) : std::nullopt;
}

void describe_report(Bytes& descriptor, uint8_t main_item, uint8_t id, uint8_t size) {
    if (size == 0)
        return;
    // HID reserves report id 0, so an unnumbered report gets no id item.
    if (id != 0)
        append(descriptor, Bytes{0x85, id});
    // Usage 1; `size` fields of eight bits; data, variable, absolute.
    append(descriptor, Bytes{0x09, 0x01, 0x75, 0x08, 0x95, size, main_item, 0x02});
}

Bytes report_descriptor(const std::vector<HidReports>& collections) {
    Bytes descriptor;
    for (const HidReports& reports : collections) {
        descriptor.push_back(0x06);
        append_le<uint16_t>(descriptor, reports.usage_page);
        descriptor.push_back(0x0A);
        append_le<uint16_t>(descriptor, reports.usage);
        // The maximum takes the two-byte form because these values are signed: a single 0xFF would
        // read as -1.
        append(descriptor, Bytes{0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00});  // an application; values 0 to 255
        describe_report(descriptor, 0x81, reports.input_id, reports.input_size);
        describe_report(descriptor, 0x91, reports.output_id, reports.output_size);
        describe_report(descriptor, 0xB1, reports.feature_id, reports.feature_size);
        descriptor.push_back(0xC0);
    }
    return descriptor;
}

std::string id_fields(uint16_t vendor_id, uint16_t product_id) {
    return formatted("vid=%04x\npid=%04x\n", vendor_id, product_id);
}

}  // namespace

platform::Path device_folder() {
    const char* named = std::getenv(kFolderVariable);
    // An existing folder is taken as it is; a named one that is missing is made, and an empty name
    // counts as none.
    if (named && platform::file_exists(named))
        return named;
    platform::Path folder = named && *named ? platform::Path(named) : platform::runtime_folder() / "devices";
    platform::make_folders(folder);
    setenv(kFolderVariable, folder.c_str(), 1);
    return folder;
}

UsbPlug::UsbPlug(const std::string& name, uint16_t vendor_id, uint16_t product_id)
    : m_label(std::make_unique<Label>(device_folder() / (name + ".usb"), id_fields(vendor_id, product_id))) {}

// Defined here, where Label is a complete type, as unique_ptr needs for deletion.
UsbPlug::~UsbPlug() = default;

DevicePlug::DevicePlug(const std::string& name, const std::string& kind, const std::string& fields)
    : m_label(std::make_unique<Label>(device_folder() / (name + "." + kind), fields)) {}

DevicePlug::~DevicePlug() = default;

ScsiPort::ScsiPort(const std::string& name, const ScsiUnit& unit) {
    const std::string fields = formatted("vendor=%s\nproduct=%s\ncdrom=%d\nremovable=%d\n", unit.vendor.c_str(),
                                         unit.product.c_str(), unit.cd_rom, unit.removable);
    // The handler holds its own copy of the unit, since it runs when the constructor's argument
    // may be gone.
    m_port =
        std::make_unique<Port>(device_folder() / (name + ".scsi"), fields, unit.admits, [unit](const Frame& asked) {
            const auto data = run_command(unit, asked);
            return data ? Frame{kGood, *data} : Frame{kRefused};
        });
}

ScsiPort::~ScsiPort() = default;

HidPort::HidPort(const std::string& name, const HidFunction& function) {
    const std::string fields = id_fields(function.vendor_id, function.product_id) +
                               "descriptor=" + to_hex(report_descriptor(function.collections)) + "\n";
    m_port = std::make_unique<Port>(device_folder() / (name + ".hid"), fields, nullptr, [function](const Frame& frame) {
        if (const auto& handler = frame.type == 'S' ? function.on_feature : function.on_output)
            handler(frame.body);
        return std::optional<Frame>();
    });
}

HidPort::~HidPort() = default;

void HidPort::send_input(ByteView report) {
    m_port->broadcast({'R', to_bytes(report)});
}

size_t HidPort::readers() const {
    return m_port->hosts();
}

}  // namespace sim
