#pragma once

#include <optional>

#include "platform/bytes.h"

namespace crypto {

enum class Cipher {
    kAes,  ///< a key of 16, 24 or 32 bytes
    kDes,  ///< a key of 8 bytes for single DES, of 16 or 24 for triple DES
    kSm4,  ///< a key of 16 bytes
};

enum class Padding { kNone, kPkcs7 };

/// CBC when there is an IV, ECB otherwise.
struct CipherSetup {
    Cipher cipher;
    ByteView key;
    ByteView iv;
    Padding padding = Padding::kNone;
};

size_t block_size(Cipher cipher);

/// Nothing when the key or IV has a wrong size, unpadded data is not whole blocks, or the padding is not valid.
std::optional<Bytes> encrypt(const CipherSetup& setup, ByteView plain);
std::optional<Bytes> decrypt(const CipherSetup& setup, ByteView enciphered);

/// CBC with PKCS#7 padding under a fresh random IV, which goes in front of the result.
std::optional<Bytes> encrypt_with_leading_iv(Cipher cipher, ByteView key, ByteView plain);
std::optional<Bytes> decrypt_with_leading_iv(Cipher cipher, ByteView key, ByteView enciphered);

}  // namespace crypto
