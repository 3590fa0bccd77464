#pragma once

#include "devices/scsi.h"
#include "keycore/link.h"

namespace keycore {

using UnitKind = platform::ScsiInfo::Kind;

/// Key commands inside two vendor SCSI commands: one carries a command, the other fetches its reply.
class ScsiLink final : public Link {
public:
    explicit ScsiLink(std::unique_ptr<platform::ScsiDevice> unit) : m_unit(std::move(unit)) {}

    static platform::Opened<ScsiLink> open(const std::string& path);

    /// Whether the unit itself says that it is a key device.
    bool answers_as_key_device();

    bool SendVendorCommand(ByteView command);
    std::optional<Bytes> ReceiveVendorReply(size_t capacity);
    std::optional<Bytes> exchange(ByteView command, size_t reply_capacity) override;

private:
    std::optional<Bytes> ScsiInquiry();

    std::unique_ptr<platform::ScsiDevice> m_unit;
};

// Other makers' drives are told apart without opening them: a user may not open most drives, and being refused by one
// of those says nothing about a key device.

/// Opens the first key device of one kind that can be opened. `access_denied` tells that one of them was refused.
platform::Opened<ScsiLink> open_first_key_unit(UnitKind kind);

/// The paths of the key devices among the removable disks and CD-ROMs, lowest number first.
std::vector<std::string> key_drives();

}  // namespace keycore
