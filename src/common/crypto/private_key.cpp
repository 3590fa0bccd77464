#include "crypto/private_key.h"

#include <openssl/pem.h>
#include <openssl/pkcs12.h>

#include <algorithm>

#include "memory_bio.h"

namespace crypto {
namespace {

/// Slows down guessing, while a person still does not notice the wait.
constexpr int kDerivationRounds = 100'000;

int give_password(char* buffer, int capacity, int /*writing*/, void* password_view) {
    const std::string_view password = as_text(*static_cast<ByteView*>(password_view));
    if (std::cmp_greater(password.size(), capacity))
        return -1;
    std::ranges::copy(password, buffer);
    return static_cast<int>(password.size());
}

}  // namespace

std::string private_key_pem(const EVP_PKEY* key) {
    return written_text([&](BIO* bio) {
        return key && PEM_write_bio_PKCS8PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    });
}

std::string locked_private_key_pem(const EVP_PKEY* key, ByteView password) {
    const Owned<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free> plain(EVP_PKEY2PKCS8(key));
    if (!plain)
        return {};
    const Owned<X509_SIG, X509_SIG_free> locked(PKCS8_encrypt(-1, EVP_aes_256_cbc(), as_text(password).data(),
                                                              static_cast<int>(password.size()), nullptr, 0,
                                                              kDerivationRounds, plain.get()));
    return written_text([&](BIO* bio) { return locked && PEM_write_bio_PKCS8(bio, locked.get()); });
}

Key private_key_from_pem(ByteView pem, ByteView password) {
    const Bio bio = reading_bio(pem);
    return Key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, give_password, &password) : nullptr);
}

bool is_locked_private_key(ByteView pem) {
    const Bio bio = reading_bio(pem);
    ByteView none;
    return bio && Owned<X509_SIG, X509_SIG_free>(PEM_read_bio_PKCS8(bio.get(), nullptr, give_password, &none));
}

}  // namespace crypto
