#include "keycore/secure_channel.h"

#include <algorithm>

#include "crypto/cipher.h"
#include "crypto/digest.h"
#include "keycore/result.h"
#include "platform/secrets.h"

namespace keycore {
namespace {

SecretBytes configured_key(std::string_view name) {
    const auto key = platform::secrets::key(name);
    require(key && key->size() == kBlockSize, SAR_NOTINITIALIZEERR);
    return *key;
}

Bytes as_block(ByteView bytes) {
    Bytes block(kBlockSize);
    std::ranges::copy(bytes, block.begin());
    return block;
}

bool in_place(decltype(crypto::encrypt) operation, ByteView key, std::span<uint8_t> data) {
    if (data.size() % kBlockSize != 0)
        return false;
    const SecretBytes result(operation({crypto::Cipher::kSm4, key}, {data.data(), data.size()}).value());
    std::ranges::copy(result.view(), data.begin());
    return true;
}

}  // namespace

SecretBytes initial_channel_key() {
    return configured_key("KeyChannelKey");
}

SecretBytes default_auth_key() {
    return configured_key("KeyDeviceAuthKey");
}

bool encrypt_blocks(ByteView key, std::span<uint8_t> data) {
    return in_place(crypto::encrypt, key, data);
}

bool decrypt_blocks(ByteView key, std::span<uint8_t> data) {
    return in_place(crypto::decrypt, key, data);
}

void check_pin_length(std::string_view pin) {
    require(pin.size() <= kBlockSize, SAR_PIN_LEN_RANGE);
}

SecretBytes pin_derived_key(std::string_view pin) {
    check_pin_length(pin);
    const SecretBytes digest(crypto::digest(crypto::Hash::kSha1, SecretBytes(as_block(pin)).view()));
    return SecretBytes(digest.view().first(kBlockSize));
}

Bytes proof(ByteView key, ByteView challenge) {
    Bytes block = as_block(challenge);
    encrypt_blocks(key, block);
    return block;
}

Bytes command_mac(ByteView key, ByteView challenge, ByteView message) {
    // Unlike ISO 9797 padding, the devices add nothing to a message that is whole blocks.
    Bytes padding((kBlockSize - message.size() % kBlockSize) % kBlockSize);
    if (!padding.empty())
        padding[0] = 0x80;
    const SecretBytes padded(concat({message, padding}));
    const Bytes chain = crypto::encrypt({crypto::Cipher::kSm4, key, as_block(challenge)}, padded.view()).value();
    return to_bytes(ByteView(chain).last(kBlockSize).first(kMacSize));
}

}  // namespace keycore
