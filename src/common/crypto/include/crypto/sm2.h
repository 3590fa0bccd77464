#pragma once

#include "crypto/openssl.h"

/// SM2 (GM/T 0003) in the raw forms that devices use. A number is 32 bytes, big-endian; a point is x then y, and a
/// signature r then s. A null key makes every operation fail.
namespace crypto::sm2 {

constexpr size_t kNumberSize = 32;
constexpr size_t kPairSize = 2 * kNumberSize;
/// The signer identity of GM/T 0009.
constexpr std::string_view kDefaultId = "1234567812345678";

Key generate();
/// Null when the point is not on the curve.
Key public_key(ByteView point);
/// Null when the number is out of range.
Key private_key(ByteView d);

/// Empty when the key has no such part.
Bytes public_point(const EVP_PKEY* key);
SecretBytes private_number(const EVP_PKEY* key);

/// Z, which binds a signature to the signer: the digest to sign is SM3(Z, message).
Bytes identity_digest(ByteView point, ByteView id = kDefaultId);
Bytes message_digest(ByteView point, ByteView message, ByteView id = kDefaultId);

std::optional<Bytes> sign_digest(EVP_PKEY* key, ByteView digest);
bool verify_digest(EVP_PKEY* key, ByteView digest, ByteView signature);

/// Between r, s and the DER sequence that certificates and PKCS#7 hold. Empty for malformed input.
Bytes signature_to_der(ByteView signature);
Bytes signature_from_der(ByteView der);

struct Ciphertext {
    Bytes point;  ///< C1
    Bytes hash;   ///< C3
    Bytes body;   ///< C2, as long as the plain text
};
std::optional<Ciphertext> encrypt(EVP_PKEY* key, ByteView plain);
std::optional<Bytes> decrypt(EVP_PKEY* key, const Ciphertext& ciphertext);

}  // namespace crypto::sm2
