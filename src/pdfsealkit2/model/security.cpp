#include "model/security.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "crypto/digest.h"

namespace pdfseal {
namespace {

constexpr size_t kShortestKey = 5;
constexpr size_t kLongestKey = 16;
constexpr int kStrengtheningRounds = 50;
constexpr int kCipherPasses = 20;

constexpr std::array<uint8_t, 32> kPadding = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                              0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                              0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

Bytes rc4Crypt(ByteView key, ByteView data) {
    std::array<uint8_t, 256> state{};
    std::iota(state.begin(), state.end(), 0);
    uint8_t j = 0;
    for (size_t i = 0; i < state.size(); ++i) {
        j += state[i] + key[i % key.size()];
        std::swap(state[i], state[j]);
    }
    Bytes result = to_bytes(data);
    uint8_t i = j = 0;
    for (uint8_t& byte : result) {
        j += state[++i];
        std::swap(state[i], state[j]);
        byte ^= state[static_cast<uint8_t>(state[i] + state[j])];
    }
    return result;
}

/// Cut, or filled with zeros.
Bytes with_size(Bytes bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

Bytes md5Digest(ByteView data, size_t count) {
    return with_size(crypto::digest(crypto::Hash::kMd5, data), count);
}

Bytes padded(std::string_view password) {
    return with_size(concat({password, kPadding}), kPadding.size());
}

size_t key_size(const CObj& dictionary) {
    const int version = dictionary["V"].as_int();
    const int revision = dictionary["R"].as_int();
    if (const int bits = dictionary["Length"].as_int(); bits > 0)
        return static_cast<size_t>(bits / 8);
    if (version == 1 || (version != 3 && revision == 2))
        return kShortestKey;
    return version == 3 || revision > 2 ? kLongestKey : 0;
}

bool uses_aes(const CObj& dictionary) {
    const std::vector<CObj::Entry>& filters = dictionary["CF"].entries;
    return std::any_of(filters.begin(), filters.end(),
                       [](const CObj::Entry& filter) { return filter.value["CFM"].text.starts_with("AES"); });
}

/// The password algorithms over one encryption dictionary. Passwords are padded.
struct Passwords {
    const CObj& dictionary;
    std::string_view first_id;
    size_t size = key_size(dictionary);
    bool is_strengthened = dictionary["R"].as_int() >= 3;
    Bytes o = with_size(to_bytes(dictionary["O"].as_bytes()), kPadding.size());
    Bytes u = with_size(to_bytes(dictionary["U"].as_bytes()), kPadding.size());

    Bytes file_key(ByteView user_password) const {
        const CObj& permissions = dictionary["P"];
        Bytes material = concat({user_password, o});
        // Some files write the permissions as an unsigned number.
        const bool fits = permissions.is_integer() && std::abs(permissions.number) <= UINT32_MAX;
        append_le<uint32_t>(material, static_cast<uint32_t>(fits ? static_cast<int64_t>(permissions.number) : -1));
        append(material, first_id);
        if (dictionary["EncryptMetadata"].text == "false")
            append_le<uint32_t>(material, UINT32_MAX);
        return derived_key(material);
    }

    bool is_confirmed_by_u(const Bytes& key) const {
        if (!is_strengthened)
            return rc4Crypt(key, kPadding) == u;
        const Bytes expected = cipher_passes(key, md5Digest(concat({kPadding, first_id}), kLongestKey));
        return std::equal(expected.begin(), expected.end(), u.begin());
    }

    Bytes user_password_from(ByteView owner_password) const { return cipher_passes(derived_key(owner_password), o); }

    Bytes derived_key(ByteView material) const {
        Bytes key = md5Digest(material, size);
        for (int round = 0; is_strengthened && round < kStrengtheningRounds; ++round)
            key = md5Digest(key, size);
        return key;
    }

    /// Each pass adds a key stream, so their order does not matter.
    Bytes cipher_passes(const Bytes& key, Bytes data) const {
        for (int pass = 0; pass < (is_strengthened ? kCipherPasses : 1); ++pass) {
            Bytes pass_key = key;
            for (uint8_t& byte : pass_key)
                byte ^= static_cast<uint8_t>(pass);
            data = rc4Crypt(pass_key, data);
        }
        return data;
    }
};

}  // namespace

std::optional<CEncrypt> CEncrypt::authenticateHandler(const CObj& dictionary, std::string_view first_id,
                                                      std::string_view password) {
    const Passwords passwords{dictionary, first_id};
    if (uses_aes(dictionary) || passwords.size < kShortestKey || passwords.size > kLongestKey)
        return std::nullopt;

    for (const Bytes& candidate : {padded(""), padded(password), passwords.user_password_from(padded(password))}) {
        Bytes key = passwords.file_key(candidate);
        if (!passwords.is_confirmed_by_u(key))
            continue;
        CEncrypt handler;
        handler.m_file_key = SecretBytes(std::move(key));
        handler.m_encrypts_strings = !dictionary["StrF"].is_name("Identity");
        handler.m_encrypts_streams = !dictionary["StmF"].is_name("Identity");
        return handler;
    }
    return std::nullopt;
}

std::string CEncrypt::crypt_string(CObjRef owner, std::string_view bytes) const {
    return m_encrypts_strings ? cryptObjectData(owner, bytes) : std::string(bytes);
}

std::string CEncrypt::crypt_stream(CObjRef owner, std::string_view bytes) const {
    return m_encrypts_streams ? cryptObjectData(owner, bytes) : std::string(bytes);
}

std::string CEncrypt::cryptObjectData(CObjRef owner, std::string_view bytes) const {
    Bytes material = to_bytes(m_file_key.view());
    append_le<uint32_t>(material, owner.number);
    material.pop_back();  // only three bytes of the number count
    append_le<uint16_t>(material, static_cast<uint16_t>(owner.generation));
    return to_text(rc4Crypt(md5Digest(material, std::min(material.size(), kLongestKey)), bytes));
}

void CEncrypt::decrypt_strings(IndirectObject& object) const {
    decrypt_strings(object.name, object.value);
}

void CEncrypt::decrypt_strings(CObjRef owner, CObj& value) const {
    if (value.is_string())
        value.text = crypt_string(owner, value.text);
    for (CObj& item : value.items)
        decrypt_strings(owner, item);
    for (CObj::Entry& entry : value.entries) {
        if (!is_stored_in_clear(value, entry.key))
            decrypt_strings(owner, entry.value);
    }
}

bool is_stored_in_clear(const CObj& dictionary, std::string_view key) {
    if (key == "Contents")
        return dictionary.has("ByteRange");
    return (key == "SigValue" || key == "SigTime" || key == "Cert") && dictionary["Subtype"].is_name("VEMO:Annot");
}

}  // namespace pdfseal
