#pragma once

#include <functional>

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

/// Runs one step of a sequence that holds the bulk lock, and lets the lock go when the step fails: a failed sequence
/// cannot go on, and others must not wait for it. A step that asks the caller for room (SAR_BUFFER_TOO_SMALL) keeps
/// it, as the caller calls again.
uint32_t ending_on_failure(engine::Holder* holder, const std::function<uint32_t()>& step);

}  // namespace token
