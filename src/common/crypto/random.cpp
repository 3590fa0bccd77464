/*
 * Draws bytes from OpenSSL's generator and compares secrets.
 */
#include "crypto/random.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace crypto {

Bytes random_bytes(size_t count) {
    Bytes bytes(count);
    if (count > 0 && RAND_bytes_ex(nullptr, bytes.data(), count, 0) != 1)
        throw std::runtime_error("OpenSSL has no random bytes");
    return bytes;
}

bool equal_in_constant_time(ByteView a, ByteView b) {
    // Sizes are compared first, since CRYPTO_memcmp reads the same count from both; only the
    // contents are kept out of the timing.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace crypto
