#pragma once

#include "frame.h"
#include "keys.h"

/// What the session-key exports share: the algorithms, handles of keys, and loading a key into the token.
namespace token {

constexpr size_t kBlockSize = 16;
constexpr size_t kSessionKeySize = 16;

/// SGD_SM1_ECB, SGD_SM1_CBC, SGD_SSF33_ECB or SGD_SSF33_CBC; SAR_KEYUSAGEERR for any other.
void require_block_algorithm(uint32_t algorithm);
inline bool is_ssf33(uint32_t algorithm) {
    return (algorithm & 0xFF00) == 0x0200;
}
inline bool is_cbc(uint32_t algorithm) {
    return (algorithm & 0xFF) == 0x02;
}

HANDLE add_session_key(GMDev& gm, std::shared_ptr<SymmKey> key);

/// Loads a session key, enciphered for one of the container's private keys, into the token. The caller holds the
/// bulk lock, so that no running sequence of another handle loses its key.
bool import_into_token(AbstractDev& device, bool ssf33, uint8_t kind, const Container& container, uint8_t key_id,
                       ByteView wrapped);

/// A call on a handle of the device's table, holding its device's lock.
class HandleCall : public DeviceHold {
public:
    HandleCall(HANDLE handle, Handle::Kind kind);

    const Handle& entry() const { return m_entry; }

    /// The entry, before any lock is taken: for what must be had first.
    static Handle peek(HANDLE handle, Handle::Kind kind);

private:
    Handle m_entry;
};

}  // namespace token
