#pragma once

#include "keycore/instructions.h"
#include "keycore/link.h"
#include "keycore/result.h"

namespace keycore {

/// A header and its data, put together field by field. Numbers are little-endian. What does not fit its field is
/// refused as a bad argument. The bytes are wiped at the end, as they may hold a PIN or a key.
class Command {
public:
    explicit Command(Ins instruction, uint8_t p1 = 0, uint8_t p2 = 0);
    /// A record that a caller has made. Bytes beyond its Lc are dropped.
    explicit Command(ByteView record);
    Command(const Command&) = default;
    Command(Command&&) = default;
    ~Command();

    /// P1 and P2 hold one number, high byte first.
    static Command numbered(Ins instruction, uint16_t number);

    Command& secured();
    /// Sets Le, the longest reply that is wanted.
    Command& expect(size_t length);

    Command& bytes(ByteView bytes);
    Command& u8(size_t number) { return add_number<uint8_t>(number); }
    Command& u16(size_t number) { return add_number<uint16_t>(number); }
    Command& u32(size_t number) { return add_number<uint32_t>(number); }
    /// The length, then the bytes.
    Command& len2(ByteView field) { return u16(field.size()).bytes(field); }
    Command& len4(ByteView field) { return u32(field.size()).bytes(field); }
    /// The bytes, filled up with zeros.
    Command& field(ByteView content, size_t width);

    bool is_secured() const { return m_record[0] & kSecuredBit; }
    ByteView record() const { return m_record; }
    std::span<uint8_t> data() { return std::span(m_record).subspan(kHeaderSize); }

private:
    template <typename Number>
    Command& add_number(size_t number) {
        require(std::in_range<Number>(number));
        Bytes encoded;
        append_le<Number>(encoded, static_cast<Number>(number));
        return bytes(encoded);
    }
    void set_length(size_t offset, size_t length);

    Bytes m_record;
};

/// The data of a reply, read field by field. The device is not trusted: reading past the end is a transport failure.
class Reply {
public:
    explicit Reply(ByteView data) : m_data(data) {}

    /// Valid for as long as the reply is.
    ByteView take(size_t count);
    ByteView rest() { return take(m_data.size() - m_position); }
    uint8_t u8() { return take(1)[0]; }
    uint16_t u16() { return load_le<uint16_t>(take(2)); }
    uint32_t u32() { return load_le<uint32_t>(take(4)); }
    ByteView len4() { return take(u32()); }

private:
    SecretBytes m_data;
    size_t m_position = 0;
};

}  // namespace keycore
