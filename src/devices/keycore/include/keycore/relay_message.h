#pragma once

#include "platform/file.h"

/// The relay lends a privileged service's access to a process that may not open the device. The library listens and
/// speaks first; the service connects and answers. See docs/key-devices.md.
namespace keycore {

constexpr std::string_view kPadPipeName = "VemoSignpadServerCommPipe";
constexpr std::string_view kOtgPipeName = "PadServiceCommPipe";

/// Where the pipes lie: /run/vemo-signpad, or what VEMO_RELAY_FOLDER names.
platform::Path relay_folder();

enum RelayCode : uint8_t {
    kRelayList = 0xC1,
    kRelayConnect = 0xC2,
    kRelayExchange = 0xC3,
    kRelayDisconnect = 0xC4,
};

/// 0xA1 answers 0xC1, and so on.
constexpr uint8_t reply_code(uint8_t request) {
    return request - 0x20;
}

struct PipeRelayMessage {
    static constexpr size_t kMaxData = 2560;

    uint8_t command = 0;
    uint32_t handle = 0;
    bool ok = false;
    Bytes data;

    /// The data of a request may hold a PIN or a key.
    void wipe_data() { wipe(data.data(), data.size()); }
};

/// Code, handle, ok and length: four little-endian 32-bit words.
constexpr size_t kMessageHeaderSize = 16;

/// The size of the whole message that begins with this header, or nothing when it announces more than `max_data` bytes.
std::optional<size_t> message_size(ByteView header, size_t max_data);

/// A message from all of its bytes, as `message_size` measured them.
PipeRelayMessage decode_message(ByteView whole);

bool write_message(const platform::Descriptor& pipe, const PipeRelayMessage& message, platform::Deadline deadline);

/// Nothing when the message breaks off, or announces more than `max_data` bytes.
std::optional<PipeRelayMessage> read_message(const platform::Descriptor& pipe, size_t max_data,
                                             platform::Deadline deadline, const platform::Waker* waker = nullptr);

}  // namespace keycore
