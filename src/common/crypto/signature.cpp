/*
 * Signs and verifies finished digests, choosing the hash from the key's type and the digest's
 * length. Both directions go through `prepared`; only a bare SM2 pair is handed to the sm2
 * functions, which put it into DER first.
 */
#include "crypto/signature.h"

#include "crypto/sm2.h"

namespace crypto {
namespace {

const EVP_MD* sha_of_size(size_t size) {
    for (const EVP_MD* sha : {EVP_sha1(), EVP_sha224(), EVP_sha256(), EVP_sha384(), EVP_sha512()}) {
        if (std::cmp_equal(EVP_MD_get_size(sha), size))
            return sha;
    }
    return nullptr;
}

KeyContext prepared(EVP_PKEY* key, int (*prepare)(EVP_PKEY_CTX*), ByteView digest) {
    // SM3 and SHA-256 both give 32 bytes, so the key's type has to decide: SM2 takes SM3, others
    // SHA-256.
    const EVP_MD* hash = is_sm2(key) && digest.size() == sm2::kNumberSize ? EVP_sm3() : sha_of_size(digest.size());
    KeyContext context(key && hash ? EVP_PKEY_CTX_new(key, nullptr) : nullptr);
    // With the hash set, RSA signing wraps the digest in the DigestInfo that names it.
    const bool ready = context && prepare(context.get()) > 0 && EVP_PKEY_CTX_set_signature_md(context.get(), hash) > 0;
    return ready ? std::move(context) : nullptr;
}

}  // namespace

bool is_rsa(const EVP_PKEY* key) {
    return key && EVP_PKEY_is_a(key, "RSA");
}

bool is_sm2(const EVP_PKEY* key) {
    return key && EVP_PKEY_is_a(key, "SM2");
}

Bytes digest_to_sign(const EVP_PKEY* key, ByteView message, Hash rsa_hash) {
    return is_sm2(key) ? sm2::message_digest(sm2::public_point(key), message) : digest(rsa_hash, message);
}

std::optional<Bytes> sign_digest(EVP_PKEY* key, ByteView digest) {
    // The temporary context lives until the whole expression ends, so its pointer holds during the
    // call.
    return run_operation(prepared(key, EVP_PKEY_sign_init, digest).get(), EVP_PKEY_sign, digest);
}

bool verify_digest(EVP_PKEY* key, ByteView digest, ByteView signature) {
    if (is_sm2(key) && signature.size() == sm2::kPairSize)
        return sm2::verify_digest(key, digest, signature);
    const KeyContext context = prepared(key, EVP_PKEY_verify_init, digest);
    return context && !signature.empty() &&
           EVP_PKEY_verify(context.get(), signature.data(), signature.size(), digest.data(), digest.size()) == 1;
}

}  // namespace crypto
