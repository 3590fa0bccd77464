/*
 * Builds token commands in one growing buffer, adds a MAC where one is wanted, and sends them
 * through the device. The body methods set P3 and append to the end, so a command takes one body,
 * and attach comes after it. Each of them calls make_room before it appends, which keeps key
 * material from being left in a freed buffer. send_with_mac joins the parts: lock, challenge, MAC,
 * transmission.
 */
#include "apdu.h"

#include <algorithm>

#include "crypto/cipher.h"
#include "platform/secrets.h"
#include "torvex.h"

namespace token {
namespace {

constexpr size_t kShortest = 255;
constexpr size_t kDesBlock = 8;
constexpr size_t kMessagingKeySize = 16;

Bytes des(ByteView key, ByteView block, bool encrypting) {
    const crypto::CipherSetup setup{crypto::Cipher::kDes, key, {}};
    return (encrypting ? crypto::encrypt(setup, block) : crypto::decrypt(setup, block)).value_or(Bytes(kDesBlock));
}

}  // namespace

BaseApdu& BaseApdu::setBody(ByteView data) {
    if (data.size() > kLongestBody)
        return *this;
    make_room(1 + data.size());
    // A body of 16 bytes gives P3 10 hex. One of 300 bytes is 012C hex, so P3 is 01 and 2C follows
    // before the data.
    if (data.size() <= kShortest) {
        m_bytes[4] = static_cast<uint8_t>(data.size());
    } else {
        m_bytes[4] = static_cast<uint8_t>(data.size() >> 8);
        m_bytes.push_back(static_cast<uint8_t>(data.size()));
    }
    append(m_bytes, data);
    return *this;
}

BaseApdu& BaseApdu::setBody16(uint16_t value) {
    Bytes data;
    append_be<uint16_t>(data, value);
    return setBody(data);
}

BaseApdu& BaseApdu::body_or_extended(ByteView data, size_t limit) {
    if (data.size() < limit)
        return setBody(data);
    make_room(2 + data.size());
    m_bytes[4] = 0;
    append_be<uint16_t>(m_bytes, static_cast<uint16_t>(data.size()));
    append(m_bytes, data);
    return *this;
}

BaseApdu& BaseApdu::two_byte_body(ByteView data) {
    make_room(1 + data.size());
    m_bytes[4] = static_cast<uint8_t>(data.size() >> 8);
    m_bytes.push_back(static_cast<uint8_t>(data.size()));
    append(m_bytes, data);
    return *this;
}

// If the vector grew by itself, it would free its old buffer unwiped. So the bytes are copied to a
// large enough buffer and the old one is wiped before the swap. The reserve always includes
// kMacSize, so that attach can append without a move.
void BaseApdu::make_room(size_t more) {
    const size_t needed = m_bytes.size() + more + kMacSize;
    if (m_bytes.capacity() >= needed)
        return;
    Bytes larger;
    larger.reserve(needed);
    larger.assign(m_bytes.begin(), m_bytes.end());
    wipe(m_bytes.data(), m_bytes.size());
    m_bytes.swap(larger);
}

void BaseApdu::attach(ByteView key, ByteView challenge) {
    make_room(0);
    // P3 is raised before the MAC is computed, because the MAC covers the header with its final
    // length: P3 10 hex becomes 14.
    m_bytes[4] = static_cast<uint8_t>(m_bytes[4] + kMacSize);
    append(m_bytes, retail_mac(key, challenge, m_bytes));
}

Bytes retail_mac(ByteView key, ByteView iv, ByteView data) {
    if (key.size() != 2 * kDesBlock || iv.size() != kDesBlock)
        return Bytes(kMacSize, 0);
    // The data is a command, whose body may hold a key: padded in place, and wiped.
    Bytes padded(data.size() / kDesBlock * kDesBlock + kDesBlock, 0);
    std::ranges::copy(data, padded.begin());
    // There is always room for this byte, since padding adds one to eight bytes: 13 bytes become
    // 16, and 16 become 24.
    padded[data.size()] = 0x80;
    const ByteView k1 = key.first(kDesBlock), k2 = key.subspan(kDesBlock);
    Bytes h = to_bytes(iv);
    for (size_t offset = 0; offset < padded.size(); offset += kDesBlock) {
        for (size_t i = 0; i < kDesBlock; ++i)
            h[i] ^= padded[offset + i];
        h = des(k1, h, true);
    }
    // Only the last block gets the second key: decrypted with k2, then encrypted again with k1.
    h = des(k1, des(k2, h, false), true);
    wipe(padded.data(), padded.size());
    h.resize(kMacSize);
    return h;
}

Answer send(AbstractDev& device, const BaseApdu& command) {
    Answer answer;
    answer.status = device.transmit(command.bytes(), &answer.data);
    return answer;
}

Bytes tokenRandom(AbstractDev& device, size_t count) {
    Bytes gathered;
    gathered.reserve(count);  // what it gathers may become a session key: it must not move
    while (gathered.size() < count) {
        const Answer answer = send(device, torvex::GenRandom());
        if (!answer.ok() || answer.data.empty())
            break;
        // The last challenge is cut to what is still missing: a count of 20 takes 8, 8 and 4
        // bytes.
        const size_t taken = std::min<size_t>({answer.data.size(), kChallengeSize, count - gathered.size()});
        append(gathered, ByteView(answer.data).first(taken));
    }
    return gathered;
}

Answer send_with_mac(AbstractDev& device, BaseApdu command) {
    // transmit takes this lock again for each exchange. Holding it here as well keeps other
    // threads and processes from sending a command between the challenge and the command that
    // answers it.
    const platform::NamedLock::Guard held(device_lock(device.deviceName()));
    const Bytes challenge = tokenRandom(device, kChallengeSize);
    command.attach(messaging_key().view(), challenge);
    return send(device, command);
}

SecretBytes messaging_key() {
    auto key = platform::secrets::key_or_generate("TokenMessagingKey", kMessagingKeySize);
    // The key is either exactly 16 bytes, the two DES keys that retail_mac splits it into, or
    // empty.
    return key && key->size() == kMessagingKeySize ? std::move(*key) : SecretBytes();
}

}  // namespace token
