#pragma once

#include "device.h"

/// What the token says of itself. Every question is a command: nothing is kept between calls.
namespace token {

/// The capability block: one command answers all of these.
struct Capabilities {
    bool supportsSsf33 = false;
    bool supportsSm1 = false;
    bool supportsHash = false;
    unsigned rsaMaxBits = 0;
    unsigned eccMaxBits = 0;
    uint32_t totalSpace = 0;
    uint32_t freeSpace = 0;
};

class VemoTorvexTokenInfo {
public:
    explicit VemoTorvexTokenInfo(AbstractDev& device) : m_device(device) {}

    Capabilities capabilities() const;
    /// The identity block, which holds the serial bytes.
    Bytes identity() const;
    /// The largest block one cipher command carries; 255 when the token does not say.
    size_t bufferSize() const;
    /// Major digit in the high 16 bits, minor in the low ones; 0 when the token does not say.
    uint32_t firmwareVersion() const;

private:
    AbstractDev& m_device;
};

}  // namespace token
