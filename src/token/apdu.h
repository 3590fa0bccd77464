#pragma once

#include "device.h"

/// Token commands: a five-byte header (CLA INS P1 P2 P3) and a body, in the length forms that the token expects, and
/// the MAC that guards the commands which make or delete objects.
namespace token {

constexpr uint32_t kSuccess = 0x9000;
constexpr size_t kChallengeSize = 8;
constexpr size_t kMacSize = 4;
/// The longest body that the short and two-byte forms can say.
constexpr size_t kLongestBody = 16383;

/// A command. Bodies carry PIN proofs and keys, so a command is wiped when it goes, and is built without moving its
/// bytes, which would leave a copy behind.
class BaseApdu {
public:
    BaseApdu(uint8_t cla, uint8_t ins, uint8_t p1, uint8_t p2, uint8_t p3 = 0) : m_bytes{cla, ins, p1, p2, p3} {}
    BaseApdu(const BaseApdu&) = default;
    BaseApdu(BaseApdu&&) noexcept = default;
    BaseApdu& operator=(const BaseApdu&) = default;
    BaseApdu& operator=(BaseApdu&&) noexcept = default;
    ~BaseApdu() { wipe(m_bytes.data(), m_bytes.size()); }

    /// Up to 255 bytes: P3 is the length. Up to 16383: P3 is its high byte and the low one follows. Longer bodies are
    /// not encoded; callers cut their data below that.
    BaseApdu& setBody(ByteView data);
    /// P3 02 and the value, high byte first.
    BaseApdu& setBody16(uint16_t value);
    /// The short form below `limit` body bytes, else ISO extended: P3 00 and a two-byte length.
    BaseApdu& body_or_extended(ByteView data, size_t limit);
    /// Always the two-byte form, as the bulk cipher commands have it.
    BaseApdu& two_byte_body(ByteView data);
    /// P3 grows by four, and the MAC of the whole command so far follows it.
    void attach(ByteView key, ByteView challenge);

    const Bytes& bytes() const { return m_bytes; }

private:
    /// Room for `more` bytes, and for a MAC behind them, got without leaving a copy of the bytes so far.
    void make_room(size_t more);

    Bytes m_bytes;
};

/// ISO/IEC 9797-1 MAC algorithm 3 over DES with padding method 2, cut to four bytes. Zeros without a key or a
/// challenge.
Bytes retail_mac(ByteView key, ByteView iv, ByteView data);

/// A reply, wiped when it goes: some carry keys that the token made.
struct Answer {
    uint32_t status = kNoAnswer;
    Bytes data;
    ~Answer() { wipe(data.data(), data.size()); }
    bool ok() const { return status == kSuccess; }
};

Answer send(AbstractDev& device, const BaseApdu& command);

/// Up to `count` bytes from the token's challenges, eight at a time; fewer when it stops answering or gives nothing.
Bytes tokenRandom(AbstractDev& device, size_t count);

/// Fetches a challenge and sends the command with its MAC, under one hold of the device lock.
Answer send_with_mac(AbstractDev& device, BaseApdu command);

/// The secure-messaging key: the setting "TokenMessagingKey", made at random when it is missing.
SecretBytes messaging_key();

}  // namespace token
