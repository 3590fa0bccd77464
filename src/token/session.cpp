#include "session.h"

#include <unistd.h>

#include "torvex.h"

namespace token {

void require_block_algorithm(uint32_t algorithm) {
    require(algorithm == SGD_SM1_ECB || algorithm == SGD_SM1_CBC || algorithm == SGD_SSF33_ECB ||
                algorithm == SGD_SSF33_CBC,
            SAR_KEYUSAGEERR);
}

HANDLE add_session_key(GMDev& gm, std::shared_ptr<SymmKey> key) {
    const uint32_t algorithm = key->algorithm;
    return gm.handles().add({gettid(), Handle::kSessionKey, nullptr, nullptr, std::move(key), algorithm});
}

bool import_into_token(AbstractDev& device, bool ssf33, uint8_t kind, const Container& container, uint8_t key_id,
                       ByteView wrapped) {
    engine::claim(device.deviceName(), nullptr);
    engine::hold_session_key(device.deviceName(), nullptr);
    return send(device, torvex::SetEncryptedSessionKey(ssf33, kind, container.low_id(), key_id, wrapped)).ok();
}

Handle HandleCall::peek(HANDLE handle, Handle::Kind kind) {
    const auto gm = ownerOf(handle);
    const auto entry = gm ? gm->handles().find(handle) : std::nullopt;
    require(entry && entry->kind == kind, SAR_INVALIDHANDLEERR);
    return *entry;
}

HandleCall::HandleCall(HANDLE handle, Handle::Kind kind) : DeviceHold(ownerOf(handle)), m_entry(peek(handle, kind)) {
    take_lock([&] { return ownerOf(handle).get() == &gm() && gm().handles().find(handle).has_value(); });
}

}  // namespace token
