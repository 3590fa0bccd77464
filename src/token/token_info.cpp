#include "token_info.h"

#include "torvex.h"

namespace token {

Capabilities TokenInfo::capabilities() const {
    const Answer answer = send(m_device, torvex::GetCOSInfo(0x82));
    Capabilities caps;
    if (!answer.ok())
        return caps;
    const Bytes& b = answer.data;
    if (b.size() > 3)
        caps.total_space = b[3] * 1024u;
    if (b.size() > 4)
        caps.free_space = b[4] * 1024u;
    if (b.size() > 6) {
        caps.ssf33 = b[6] & 0x20;
        caps.sm1 = b[6] & 0x10;
        caps.hash = b[6] & 0x02;
    }
    if (b.size() > 7)
        caps.rsa_bits = (b[7] & 0x10) ? 2048 : (b[7] & 0x20) ? 1024 : (b[7] & 0x40) ? 768 : (b[7] & 0x80) ? 512 : 0;
    if (b.size() > 8)
        caps.ecc_bits = (b[8] & 0x03) ? 384 : 0;
    return caps;
}

Bytes TokenInfo::identity() const {
    const Answer answer = send(m_device, torvex::GetCOSInfo(0x80));
    return answer.ok() ? answer.data : Bytes();
}

size_t TokenInfo::buffer_size() const {
    const Answer answer = send(m_device, torvex::GetCOSInfo(0x84));
    return answer.ok() && !answer.data.empty() && answer.data[0] != 0 ? answer.data[0] * size_t{1024} : 255;
}

uint32_t TokenInfo::firmware_version() const {
    const Answer answer = send(m_device, torvex::GetCardInfo());
    if (!answer.ok() || answer.data.size() < 2)
        return 0;
    return uint32_t(answer.data[0] - '0') << 16 | uint32_t(answer.data[1] - '0');
}

}  // namespace token
