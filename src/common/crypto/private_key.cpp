#include "crypto/private_key.h"

#include <openssl/pem.h>
#include <openssl/pkcs12.h>

#include <algorithm>

#include "memory_bio.h"

namespace crypto {
namespace {

/// Slows down guessing, while a person still does not notice the wait.
constexpr int kDerivationRounds = 100'000;
/// Every try of a password pays the rounds that the file names, and a file may name two thousand million of them: an
/// hour's work. Ten times ours is the most that is paid.
constexpr int64_t kMostDerivationRounds = 10 * int64_t{kDerivationRounds};

int give_password(char* buffer, int capacity, int /*writing*/, void* password_view) {
    const std::string_view password = as_text(*static_cast<ByteView*>(password_view));
    if (std::cmp_greater(password.size(), capacity))
        return -1;
    std::ranges::copy(password, buffer);
    return static_cast<int>(password.size());
}

/// Whether the key is locked as we lock one: PBES2 with PBKDF2, within the rounds that are paid.
bool has_bounded_derivation(const X509_SIG* locked) {
    const X509_ALGOR* scheme = nullptr;
    X509_SIG_get0(locked, &scheme, nullptr);
    if (OBJ_obj2nid(scheme->algorithm) != NID_pbes2)
        return false;
    const Owned<PBE2PARAM, PBE2PARAM_free> pbes2(
        static_cast<PBE2PARAM*>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBE2PARAM), scheme->parameter)));
    if (!pbes2 || OBJ_obj2nid(pbes2->keyfunc->algorithm) != NID_id_pbkdf2)
        return false;
    const Owned<PBKDF2PARAM, PBKDF2PARAM_free> pbkdf2(
        static_cast<PBKDF2PARAM*>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBKDF2PARAM), pbes2->keyfunc->parameter)));
    int64_t rounds = 0;
    return pbkdf2 && ASN1_INTEGER_get_int64(&rounds, pbkdf2->iter) == 1 && rounds > 0 &&
           rounds <= kMostDerivationRounds;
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
    const Owned<X509_SIG, X509_SIG_free> locked(bio ? PEM_read_bio_PKCS8(bio.get(), nullptr, give_password, &none)
                                                    : nullptr);
    return locked && has_bounded_derivation(locked.get());
}

}  // namespace crypto
