/*
 * Builds command records and reads replies under strict bounds. Appending data keeps Lc equal to
 * the data's length, while Le stays 0 until `expect` sets it.
 */
#include "keycore/command.h"

namespace keycore {

Command::Command(Ins instruction, uint8_t p1, uint8_t p2)
    : m_record{kPlainClass, static_cast<uint8_t>(instruction), p1, p2, 0, 0, 0, 0} {}

Command::Command(ByteView record) {
    // The header must be complete before Lc can be read from it. With an Lc of 16, a 30-byte
    // record is cut to 24 and a 20-byte one is refused.
    require(record.size() >= kHeaderSize);
    const size_t size = kHeaderSize + load_le<uint16_t>(record.subspan(kLcOffset));
    require(size <= record.size());
    m_record = to_bytes(record.first(size));
}

Command::~Command() {
    wipe(m_record.data(), m_record.size());
}

Command Command::numbered(Ins instruction, uint16_t number) {
    return Command(instruction, static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number));
}

Command& Command::secured() {
    m_record[0] |= kSecuredBit;
    return *this;
}

Command& Command::expect(size_t length) {
    set_length(kLeOffset, length);
    return *this;
}

Command& Command::bytes(ByteView bytes) {
    // Checked first, so data too long for a 16-bit Lc leave the record as it was.
    set_length(kLcOffset, data().size() + bytes.size());
    // Growing in place would leave the old bytes behind unwiped.
    const SecretBytes shorter(std::exchange(m_record, concat({m_record, bytes})));
    return *this;
}

Command& Command::field(ByteView content, size_t width) {
    // Also keeps the unsigned subtraction below from wrapping.
    require(content.size() <= width);
    return bytes(content).bytes(Bytes(width - content.size()));
}

void Command::set_length(size_t offset, size_t length) {
    require(std::in_range<uint16_t>(length));
    m_record[offset] = static_cast<uint8_t>(length);
    m_record[offset + 1] = static_cast<uint8_t>(length >> 8);
}

ByteView Reply::take(size_t count) {
    // Comparing with what remains avoids the overflow that adding a huge `count` to the position
    // could cause.
    require(count <= m_data.size() - m_position, kTransportFailure);
    return m_data.view().subspan(std::exchange(m_position, m_position + count), count);
}

}  // namespace keycore
