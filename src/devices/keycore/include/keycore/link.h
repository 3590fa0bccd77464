#pragma once

#include <optional>

#include "platform/bytes.h"

namespace keycore {

/// CLA, INS, P1, P2, then Lc and Le as little-endian 16-bit numbers.
constexpr size_t kHeaderSize = 8;
constexpr size_t kLcOffset = 4;
constexpr size_t kLeOffset = 6;
constexpr uint8_t kPlainClass = 0x80;
constexpr uint8_t kSecuredBit = 0x04;
constexpr size_t kStatusSize = 2;

/// The device information of GM/T 0016, as these devices give it.
constexpr size_t kDeviceInfoSize = 286;
constexpr size_t kLabelOffset = 130;
constexpr size_t kLabelSize = 32;

/// The way to one open device: its cable, or the relay.
class Link {
public:
    virtual ~Link() = default;

    /// Sends a header with its data and gives the status and data that come back, at most `reply_capacity` bytes.
    virtual std::optional<Bytes> exchange(ByteView command, size_t reply_capacity) = 0;
};

/// The room for the reply to a command, status included. `usual_length` stands in for an Le of 0.
size_t expected_reply_size(ByteView header, size_t usual_length = 256);

}  // namespace keycore
