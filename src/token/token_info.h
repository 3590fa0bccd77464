#pragma once

#include "device.h"

/// What the token says of itself. Every question is a command: nothing is kept between calls.
namespace token {

struct Capabilities {
    bool ssf33 = false;
    bool sm1 = false;
    bool hash = false;
    unsigned rsa_bits = 0;
    unsigned ecc_bits = 0;
    uint32_t total_space = 0;
    uint32_t free_space = 0;
};

class TokenInfo {
public:
    explicit TokenInfo(AbstractDev& device) : m_device(device) {}

    Capabilities capabilities() const;
    /// The identity block, which holds the serial bytes.
    Bytes identity() const;
    /// The largest block one cipher command carries; 255 when the token does not say.
    size_t buffer_size() const;
    /// Major digit in the high 16 bits, minor in the low ones; 0 when the token does not say.
    uint32_t firmware_version() const;

private:
    AbstractDev& m_device;
};

}  // namespace token
