#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/named_lock.h"

/// A token as the library reaches it: a card in a PC/SC reader, or a SCSI unit that takes the token's commands.
namespace token {

enum class DeviceKind { kNone = 0, kScsi = 1, kPcsc = 3 };

/// The status word that says nothing came back: the transport failed, or the reply was shorter than its status.
constexpr uint32_t kNoAnswer = 0;

class Device {
public:
    virtual ~Device() = default;

    virtual bool open() { return false; }
    virtual void close() {}
    /// Sends one command and answers the status word, the reply without it going to `reply`. kNoAnswer, with the
    /// reply emptied, when nothing usable came back. Holds the device lock for the exchange. A SCSI unit takes a
    /// command block of the caller's in place of its own; others ignore it.
    uint32_t transmit(ByteView command, Bytes* reply = nullptr, const Bytes* scsi_header = nullptr);
    virtual bool present() { return false; }
    virtual std::string name() const { return {}; }
    virtual DeviceKind kind() const { return DeviceKind::kNone; }

protected:
    /// The whole reply, status included; nothing on failure.
    virtual std::optional<Bytes> exchange(ByteView /*command*/, const Bytes* /*scsi_header*/) { return std::nullopt; }
};

/// What lookups answer when they find nothing. It is never present and sends nothing.
const std::shared_ptr<Device>& null_device();

/// The lock that serialises all work on one token, across threads and processes. It may be taken again by the thread
/// that holds it.
platform::NamedLock device_lock(const std::string& device_name);

/// Readers that hold a card, whose names contain `filter`. Empty without a PC/SC service.
std::vector<std::string> pcsc_readers(const std::string& filter);
std::shared_ptr<Device> pcsc_device(const std::string& reader);

/// CD-ROM units whose hardware id contains `family`.
std::vector<std::string> scsi_units(const std::string& family);
std::shared_ptr<Device> scsi_device(const std::string& path);

/// The longest reply that one PC/SC exchange takes, status excluded.
constexpr size_t kPcscReplyRoom = 16384;

}  // namespace token
