#pragma once

#include "crypto/digest.h"
#include "crypto/openssl.h"

/// Signatures as certificates and PKCS#7 hold them: PKCS#1 v1.5 for RSA, the DER pair for SM2.
/// A null key makes every operation fail.
namespace crypto {

bool is_rsa(const EVP_PKEY* key);
bool is_sm2(const EVP_PKEY* key);

/// What the key signs for a message: its digest by `rsa_hash`, or for SM2 the one that includes the signer's identity.
Bytes digest_to_sign(const EVP_PKEY* key, ByteView message, Hash rsa_hash);

/// For RSA, the length of the digest tells SHA-1, SHA-224, SHA-256, SHA-384 and SHA-512 apart.
std::optional<Bytes> sign_digest(EVP_PKEY* key, ByteView digest);

/// Also takes ECDSA, and SM2 as the bare 64 bytes that devices give.
bool verify_digest(EVP_PKEY* key, ByteView digest, ByteView signature);

}  // namespace crypto
