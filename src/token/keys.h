#pragma once

#include "engine.h"
#include "objects.h"

/// The objects of hash and session-key handles.
namespace token {

struct DigestState {
    std::shared_ptr<AbstractDev> device;
    uint32_t algorithm = 0;
    engine::Holder holder;
    /// A piece that the token refused: the digest can no longer be right.
    bool failed = false;
};

/// The running encryption or decryption of a session key: the bytes that make no block yet, and the direction.
struct BlockCipher {
    bool encrypting = true;
    bool noPadding = false;
    bool ready = false;  ///< the token took the key
    Bytes carry;
};

struct SymmKey {
    std::shared_ptr<AbstractDev> device;
    uint32_t algorithm = 0;
    /// In the clear for a key set on the device; empty for one that the token unwrapped and holds.
    SecretBytes keyBytes;
    std::optional<BlockCipher> cipher;
    engine::Holder holder;
};

/// Lets go of the bulk lock that handles of this device hold.
void release_engines(GMDev& gm);

}  // namespace token
