#include "pad.h"

#include <array>

#include "PadKeyLib.h"
#include "crypto/sm2.h"
#include "platform/text.h"

namespace sim {

std::string register_attached_pad(const Authority& authority) {
    constexpr int32_t kWaitSeconds = 10;
    void* pad = nullptr;
    require(openDev(&pad, kWaitSeconds) == 0, "no signing pad is attached");

    std::array<char, 256> serial{};
    Bytes key(crypto::sm2::kPairSize);
    PadBuffer serial_buffer{serial.data(), 0};
    PadBuffer key_buffer{key.data(), 0};
    const int32_t kind = kPadSerialNumber;
    const bool read = getDevInfo(pad, &kind, &serial_buffer) == 0 && ReadDevKey(&pad, &key_buffer) == 0;
    closeDev(nullptr);
    require(read, "the pad does not tell its serial number and device key");

    std::string name = platform::from_gbk(serial.data());
    save(authority.folder() / "pads" / (platform::percent_encode(name) + ".pub"), to_hex(key) + '\n');
    return name;
}

}  // namespace sim
