#pragma once

#include "model/object.h"

namespace pdfseal {

/// The standard security handler of PDF, for the RC4 algorithms, once a password has opened it.
class CEncrypt {
public:
    /// Tries the empty user password, then `password` as the user's and as the owner's.
    /// Nothing when none of them fits, or the dictionary asks for AES or a key outside 40 to 128 bits.
    static std::optional<CEncrypt> authenticateHandler(const CObj& dictionary, std::string_view first_id,
                                                       std::string_view password);

    // RC4 is its own inverse, so these both encrypt and decrypt.
    std::string crypt_string(CObjRef owner, std::string_view bytes) const;
    std::string crypt_stream(CObjRef owner, std::string_view bytes) const;

    /// Decrypts every string in the object, but for those that signatures store in the clear.
    void decrypt_strings(IndirectObject& object) const;

private:
    std::string cryptObjectData(CObjRef owner, std::string_view bytes) const;
    void decrypt_strings(CObjRef owner, CObj& value) const;

    SecretBytes m_file_key;
    bool m_encrypts_strings = true;
    bool m_encrypts_streams = true;
};

/// Whether the string under this key is one that is never encrypted.
bool is_stored_in_clear(const CObj& dictionary, std::string_view key);

}  // namespace pdfseal
