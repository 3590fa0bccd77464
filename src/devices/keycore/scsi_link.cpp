#include "keycore/scsi_link.h"

namespace keycore {
namespace {

constexpr uint8_t kInquiry[] = {0x12, 0, 0, 0, 0x40, 0};
constexpr size_t kInquirySize = 0x40;
constexpr std::chrono::seconds kInquiryTimeout{200};
constexpr size_t kVendorOffset = 8;
constexpr std::string_view kVendor = "Kave";

constexpr uint8_t kSendCommand[] = {0xEF, 0x01};
constexpr uint8_t kReceiveReply[10] = {0xEF, 0x02};
constexpr std::chrono::seconds kCommandTimeout{10000};

bool is_key_unit(const platform::ScsiInfo& unit) {
    return unit.hardware_id().starts_with("ven_kave");
}

}  // namespace

size_t expected_reply_size(ByteView header, size_t usual_length) {
    constexpr uint8_t kDeviceInfoInstruction = 0x04;
    constexpr size_t kDeviceInfoRoom = 288;

    size_t length = load_le<uint16_t>(header.subspan(kLeOffset));
    if (length == 0)
        length = header[1] == kDeviceInfoInstruction ? kDeviceInfoRoom : usual_length;
    if (header[0] & kSecuredBit)
        length = (length + 17) / 16 * 16;  // a length field in front, and whole cipher blocks
    return kStatusSize + length;
}

platform::Opened<ScsiLink> ScsiLink::open(const std::string& path) {
    auto opened = platform::ScsiDevice::open(path);
    return {opened.device ? std::make_unique<ScsiLink>(std::move(opened.device)) : nullptr, opened.access_denied};
}

std::optional<Bytes> ScsiLink::ScsiInquiry() {
    return m_unit->receive(kInquiry, kInquirySize, kInquiryTimeout);
}

bool ScsiLink::answers_as_key_device() {
    const auto answer = ScsiInquiry();
    return answer && answer->size() > kVendorOffset && as_text(*answer).substr(kVendorOffset).starts_with(kVendor);
}

bool ScsiLink::SendVendorCommand(ByteView command) {
    const Bytes cdb = concat({kSendCommand, command.first(kHeaderSize)});
    return m_unit->send(cdb, command.subspan(kHeaderSize), kCommandTimeout);
}

std::optional<Bytes> ScsiLink::ReceiveVendorReply(size_t capacity) {
    return m_unit->receive(kReceiveReply, capacity, kCommandTimeout);
}

std::optional<Bytes> ScsiLink::exchange(ByteView command, size_t reply_capacity) {
    return SendVendorCommand(command) ? ReceiveVendorReply(reply_capacity) : std::nullopt;
}

platform::Opened<ScsiLink> open_first_key_unit(UnitKind kind) {
    bool access_denied = false;
    for (const platform::ScsiInfo& unit : platform::scsi_devices()) {
        if (unit.kind != kind || !is_key_unit(unit))
            continue;
        auto opened = ScsiLink::open(unit.path);
        if (opened.device)
            return opened;
        access_denied |= opened.access_denied;
    }
    return {.access_denied = access_denied};
}

std::vector<std::string> key_drives() {
    std::vector<std::string> paths;
    for (const platform::ScsiInfo& unit : platform::scsi_devices())
        if (is_key_unit(unit) && (unit.removable || unit.kind == UnitKind::kCdRom))
            paths.push_back(unit.path);
    return paths;
}

}  // namespace keycore
