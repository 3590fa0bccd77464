#pragma once

#include "crypto/openssl.h"

/// The four RSA operations on bytes. Numbers are big-endian; a null key makes every operation fail.
namespace crypto::rsa {

enum class Padding { kPkcs1, kNone };

/// With the public exponent 65537. Null for a size that OpenSSL refuses.
Key generate(unsigned bits);
Key public_key(ByteView modulus, ByteView exponent);

Bytes modulus(const EVP_PKEY* key);

/// Signs the bytes as they are: for a standard signature the caller passes a DigestInfo.
std::optional<Bytes> sign(EVP_PKEY* key, ByteView data, Padding padding = Padding::kPkcs1);
/// The bytes that were signed.
std::optional<Bytes> recover(EVP_PKEY* key, ByteView signature, Padding padding = Padding::kPkcs1);

std::optional<Bytes> encrypt(EVP_PKEY* key, ByteView plain, Padding padding = Padding::kPkcs1);
std::optional<Bytes> decrypt(EVP_PKEY* key, ByteView enciphered, Padding padding = Padding::kPkcs1);

}  // namespace crypto::rsa
