#pragma once

#include <map>
#include <mutex>

#include "keycore/relay_message.h"
#include "keycore/scsi_link.h"
#include "platform/socket.h"

namespace padservice {

/// Carries out relay requests, one at a time, so that a command and its reply are never parted.
/// A handle is a number of ours that is good only for the user who was given it.
class RelayDesk {
public:
    keycore::PipeRelayMessage DealClientCmd(const platform::Peer& client, const keycore::PipeRelayMessage& request);

    /// The number of key drives that are plugged in.
    size_t syncDevList();

private:
    struct OpenDevice {
        platform::Peer client;
        std::unique_ptr<keycore::ScsiLink> link;
    };

    Bytes list_devices();
    uint32_t connectDev(const platform::Peer& client, uint32_t number);
    std::optional<Bytes> G_USBSCSIComm(const platform::Peer& client, uint32_t handle, ByteView command);
    bool disConnectDev(const platform::Peer& client, uint32_t handle);
    keycore::ScsiLink* link_of(const platform::Peer& client, uint32_t handle);

    std::mutex m_mutex;
    std::map<uint32_t, OpenDevice> m_open;
    uint32_t m_last_handle = 0;
};

}  // namespace padservice
