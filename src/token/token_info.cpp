#include "token_info.h"

#include "torvex.h"

namespace token {

Capabilities VemoTorvexTokenInfo::capabilities() const {
    const Answer answer = send(m_device, torvex::GetCOSInfo(0x82));
    Capabilities caps;
    if (!answer.ok())
        return caps;
    const Bytes& b = answer.data;
    if (b.size() > 3)
        caps.totalSpace = b[3] * 1024u;
    if (b.size() > 4)
        caps.freeSpace = b[4] * 1024u;
    if (b.size() > 6) {
        caps.supportsSsf33 = b[6] & 0x20;
        caps.supportsSm1 = b[6] & 0x10;
        caps.supportsHash = b[6] & 0x02;
    }
    if (b.size() > 7)
        caps.rsaMaxBits = (b[7] & 0x10) ? 2048 : (b[7] & 0x20) ? 1024 : (b[7] & 0x40) ? 768 : (b[7] & 0x80) ? 512 : 0;
    if (b.size() > 8)
        caps.eccMaxBits = (b[8] & 0x03) ? 384 : 0;
    return caps;
}

Bytes VemoTorvexTokenInfo::identity() const {
    const Answer answer = send(m_device, torvex::GetCOSInfo(0x80));
    return answer.ok() ? answer.data : Bytes();
}

size_t VemoTorvexTokenInfo::bufferSize() const {
    const Answer answer = send(m_device, torvex::GetCOSInfo(0x84));
    return answer.ok() && !answer.data.empty() && answer.data[0] != 0 ? answer.data[0] * size_t{1024} : 255;
}

uint32_t VemoTorvexTokenInfo::firmwareVersion() const {
    const Answer answer = send(m_device, torvex::GetCardInfo());
    if (!answer.ok() || answer.data.size() < 2)
        return 0;
    return uint32_t(answer.data[0] - '0') << 16 | uint32_t(answer.data[1] - '0');
}

}  // namespace token
