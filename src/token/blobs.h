#pragma once

#include "objects.h"

namespace token {

/// The blob of a container's public key from the token's reply: x and y for SM2 (type 2); for RSA (type 1) "E", its
/// length, the exponent, "N", three bytes and the modulus, both numbers least significant byte first.
/// SAR_FAIL for a reply of another form, or numbers that the blob cannot hold.
Bytes public_key_blob(int type, const Bytes& reply);

}  // namespace token
