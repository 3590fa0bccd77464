#include "relay_desk.h"

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "platform/debug_output.h"

namespace padservice {
namespace {

using namespace keycore;
using platform::debug_output;
using platform::Peer;

constexpr size_t kMaxHandlesOfAUser = 64;
/// The label, and the byte behind it.
constexpr size_t kDeviceRecordSize = kLabelSize + 1;
constexpr uint8_t kAskDeviceInfo[kHeaderSize] = {0x80, 0x04, 0, 0, 0, 0, kDeviceInfoSize & 0xFF, kDeviceInfoSize >> 8};

std::vector<std::unique_ptr<ScsiLink>> open_key_drives() {
    std::vector<std::unique_ptr<ScsiLink>> drives;
    for (const std::string& path : key_drives()) {
        auto drive = ScsiLink::open(path).device;
        if (drive && drive->answers_as_key_device()) {
            debug_output("server-syncDevList, disk:%s, is valid \n", path.c_str());
            drives.push_back(std::move(drive));
        }
    }
    return drives;
}

std::optional<Bytes> exchange(const char* caller, ScsiLink& link, ByteView command) {
    if (!link.SendVendorCommand(command)) {
        debug_output("server-%s write fail,error:%d \n", caller, errno);
        return std::nullopt;
    }
    auto reply = link.ReceiveVendorReply(std::min(expected_reply_size(command), PipeRelayMessage::kMaxData));
    if (!reply)
        debug_output("server-%s read fail,error:%d \n", caller, errno);
    return reply;
}

bool is_whole_command(ByteView command) {
    return command.size() >= kHeaderSize &&
           command.size() == kHeaderSize + load_le<uint16_t>(command.subspan(kLcOffset));
}

bool has_ended(const Peer& client) {
    return kill(client.pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

PipeRelayMessage RelayDesk::DealClientCmd(const Peer& client, const PipeRelayMessage& request) {
    const std::scoped_lock lock(m_mutex);
    debug_output("server: DealClientCmd-> 0x%x\n", request.command);
    PipeRelayMessage reply{reply_code(request.command), request.handle};
    switch (request.command) {
        case kRelayList:
            reply.data = list_devices();
            reply.ok = true;
            break;
        case kRelayConnect:
            reply.handle = connectDev(client, request.handle);
            reply.ok = reply.handle != 0;
            break;
        case kRelayExchange:
            reply.data = G_USBSCSIComm(client, request.handle, request.data).value_or(Bytes());
            reply.ok = !reply.data.empty();
            break;
        case kRelayDisconnect: reply.ok = disConnectDev(client, request.handle); break;
        default: reply.command = request.command;
    }
    return reply;
}

size_t RelayDesk::syncDevList() {
    const std::scoped_lock lock(m_mutex);
    return open_key_drives().size();
}

Bytes RelayDesk::list_devices() {
    Bytes records;
    for (const auto& drive : open_key_drives()) {
        Bytes reply = exchange(" _GetDevInfo", *drive, kAskDeviceInfo).value_or(Bytes());
        reply.resize(kStatusSize + kDeviceInfoSize);
        append(records, ByteView(reply).subspan(kStatusSize + kLabelOffset, kDeviceRecordSize));
    }
    return records;
}

uint32_t RelayDesk::connectDev(const Peer& client, uint32_t number) {
    debug_output("server-connectDev, nmb:%d\n", number);
    std::erase_if(m_open, [](const auto& entry) { return has_ended(entry.second.client); });
    const size_t held =
        std::ranges::count_if(m_open, [&](const auto& entry) { return entry.second.client.uid == client.uid; });

    auto link = open_first_key_unit(UnitKind::kDisk).device;
    if (!link)
        link = open_first_key_unit(UnitKind::kCdRom).device;
    if (!link || held >= kMaxHandlesOfAUser) {
        debug_output("server-connectDev, valid, open fail, nmb:%d, \n", number);
        return 0;
    }
    m_open[++m_last_handle] = {client, std::move(link)};
    debug_output("server-connectDev, G_OpenUDisk, nmb:%d, hDev:0x%x \n", number, m_last_handle);
    return m_last_handle;
}

std::optional<Bytes> RelayDesk::G_USBSCSIComm(const Peer& client, uint32_t handle, ByteView command) {
    debug_output("server-G_USBSCSIComm, hDev:0x%x \n", handle);
    ScsiLink* link = link_of(client, handle);
    const auto reply = link && is_whole_command(command) ? exchange("G_USBSCSIComm", *link, command) : std::nullopt;
    return reply && reply->size() >= kStatusSize ? reply : std::nullopt;
}

bool RelayDesk::disConnectDev(const Peer& client, uint32_t handle) {
    debug_output("server-disConnectDev, hDev:0x%x \n", handle);
    if (link_of(client, handle))
        return m_open.erase(handle) != 0;
    debug_output("server-disConnectDev, invalid handle\n");
    return false;
}

ScsiLink* RelayDesk::link_of(const Peer& client, uint32_t handle) {
    const auto found = m_open.find(handle);
    return found != m_open.end() && found->second.client.uid == client.uid ? found->second.link.get() : nullptr;
}

}  // namespace padservice
