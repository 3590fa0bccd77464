#pragma once

#include <string>

#include "crypto/openssl.h"

/// Private keys as PKCS#8 in PEM, the form that the `openssl` program reads and writes.
namespace crypto {

/// Empty on failure.
std::string private_key_pem(const EVP_PKEY* key);
/// Enciphered with AES-256 under a key that PBKDF2 derives from the password.
std::string locked_private_key_pem(const EVP_PKEY* key, ByteView password);

/// Null when the text holds no key, or is locked with another password.
Key private_key_from_pem(ByteView pem, ByteView password = {});

/// Tells a damaged file from a wrong password. A key locked otherwise than `locked_private_key_pem` does it, or with
/// more than ten times its rounds of derivation, counts as damaged: trying a password on it would take too long.
bool is_locked_private_key(ByteView pem);

}  // namespace crypto
