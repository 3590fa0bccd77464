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

class AbstractDev {
public:
    virtual ~AbstractDev() = default;

    virtual bool Open() { return false; }
    virtual void Close() {}
    /// Sends one command and answers the status word, the reply without it going to `reply`. kNoAnswer, with the
    /// reply emptied, when nothing usable came back. Holds the device lock for the exchange. A SCSI unit takes a
    /// command block of the caller's in place of its own; others ignore it.
    uint32_t transmit(ByteView command, Bytes* reply = nullptr, const Bytes* scsi_header = nullptr);
    virtual bool isPresent() { return false; }
    virtual std::string deviceName() const { return {}; }
    virtual DeviceKind kind() const { return DeviceKind::kNone; }

protected:
    /// The whole reply, status included; nothing on failure.
    virtual std::optional<Bytes> exchange(ByteView /*command*/, const Bytes* /*scsi_header*/) { return std::nullopt; }
};

/// What lookups answer when they find nothing. It is never present and sends nothing.
const std::shared_ptr<AbstractDev>& null_device();

/// The lock that serialises all work on one token, across threads and processes. It may be taken again by the thread
/// that holds it.
platform::NamedLock device_lock(const std::string& device_name);

/// What one search for tokens of a kind found: the names of their devices, in the order found.
class AbstractDevEnum {
public:
    virtual ~AbstractDevEnum() = default;
    const std::vector<std::string>& names() const { return m_names; }
    virtual DeviceKind kind() const = 0;
    /// A device object for one of the names found.
    virtual std::shared_ptr<AbstractDev> make(const std::string& name) const = 0;

protected:
    std::vector<std::string> m_names;
};

/// Readers that hold a card, whose names contain `filter`. None without a PC/SC service.
class PcscEnum final : public AbstractDevEnum {
public:
    explicit PcscEnum(const std::string& filter);
    DeviceKind kind() const override { return DeviceKind::kPcsc; }
    std::shared_ptr<AbstractDev> make(const std::string& reader) const override;
};

/// SCSI units of the interface class, CD-ROM or disk, whose hardware id contains `family`.
class ScsiEnum final : public AbstractDevEnum {
public:
    ScsiEnum(const std::string& family, bool cd_rom);
    DeviceKind kind() const override { return DeviceKind::kScsi; }
    std::shared_ptr<AbstractDev> make(const std::string& path) const override;
};

/// The longest reply that one PC/SC exchange takes, status excluded.
constexpr size_t kPcscReplyRoom = 16384;

}  // namespace token
