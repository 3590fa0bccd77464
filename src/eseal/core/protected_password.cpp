/*
 * Turns a password into a form fit for storing and back again, under one key held by the
 * platform's secret store. Writing encrypts with AES, appends an HMAC over the result, and puts a
 * marker before the Base64 text. Reading looks for the marker, recomputes the HMAC and decrypts
 * only if it matches. Without the key, writing gives nothing and reading gives an empty text.
 */
#include "eseal/protected_password.h"

#include <algorithm>

#include "common/base64.h"
#include "crypto/cipher.h"
#include "crypto/digest.h"
#include "platform/secrets.h"

namespace eseal::protected_password {
namespace {

constexpr std::string_view kMarker = "VEMOPWD2:";
constexpr char kKeyName[] = "SealPasswordKey";
constexpr char kPasswordName[] = "DocumentProtectionPassword";
constexpr size_t kKeySize = 32;
constexpr size_t kPasswordLength = 12;
constexpr size_t kMacSize = 32;
constexpr size_t kHashBlock = 64;

/// HMAC-SHA-256 (RFC 2104).
Bytes mac(ByteView key, ByteView data) {
    Bytes block(kHashBlock, 0);
    // The copy has no bounds check, so a key may hold 64 bytes at most. The 16-byte half used here
    // leaves 48 zero bytes of padding.
    std::copy(key.begin(), key.end(), block.begin());
    Bytes inner(kHashBlock), outer(kHashBlock);
    for (size_t i = 0; i < kHashBlock; ++i) {
        inner[i] = block[i] ^ 0x36;
        outer[i] = block[i] ^ 0x5c;
    }
    const Bytes inner_hash = crypto::Digest(crypto::Hash::kSha256).update(inner).update(data).value();
    return crypto::Digest(crypto::Hash::kSha256).update(outer).update(inner_hash).value();
}

/// One half enciphers, the other authenticates.
struct Keys {
    SecretBytes all;
    ByteView cipher() const { return all.view().first(kKeySize / 2); }
    ByteView authentication() const { return all.view().last(kKeySize / 2); }
};

std::optional<Keys> keys() {
    auto key = platform::secrets::key_or_generate(kKeyName, kKeySize);
    // A key of another length is refused, so both halves in Keys are 16 bytes and do not overlap.
    if (!key || key->size() != kKeySize)
        return std::nullopt;
    return Keys{std::move(*key)};
}

}  // namespace

std::optional<std::string> stored_form(const std::string& password) {
    if (password.empty())
        return std::string();
    const auto k = keys();
    if (!k)
        return std::nullopt;
    auto enciphered = crypto::encrypt_with_leading_iv(crypto::Cipher::kAes, k->cipher(), password);
    if (!enciphered)
        return std::nullopt;
    // The tag is made over the encrypted bytes, not the password, so that reading can refuse
    // altered text before decrypting it.
    const Bytes tag = mac(k->authentication(), *enciphered);
    enciphered->insert(enciphered->end(), tag.begin(), tag.end());
    return std::string(kMarker) + base64_encode(*enciphered);
}

std::string from_stored_form(const std::string& stored) {
    // A text without the marker is taken as a plain password and returned unchanged.
    if (!stored.starts_with(kMarker))
        return stored;
    const Bytes sealed = base64_decode(std::string_view(stored).substr(kMarker.size()));
    const auto k = keys();
    // At least one byte must stand before the 32-byte tag: 33 decoded bytes go on, 32 do not.
    if (!k || sealed.size() <= kMacSize)
        return {};
    const ByteView body = ByteView(sealed).first(sealed.size() - kMacSize);
    const Bytes tag = mac(k->authentication(), body);
    if (!std::equal(tag.begin(), tag.end(), sealed.end() - kMacSize))
        return {};
    const auto plain = crypto::decrypt_with_leading_iv(crypto::Cipher::kAes, k->cipher(), body);
    return plain ? to_text(*plain) : std::string();
}

std::string configured() {
    const auto password = platform::secrets::text_or_generate(kPasswordName, kPasswordLength);
    return password ? to_text(password->view()) : std::string();
}

}  // namespace eseal::protected_password
