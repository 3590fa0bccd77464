/*
 * Binds each SIG_ALG to a key type, digests and PKCS#7 names, and signs or checks content with
 * them. Signing digests the content into attributes, has the signer sign the digest of those, then
 * wraps the result with what the stamp callback returns. key_in_pad selects a plain digest on both
 * sides, so signing and checking must change together.
 */
#include "engine.h"

#include "crypto/signature.h"
#include "failure.h"

namespace ql {
namespace {

using crypto::Hash;

constexpr QLEngine QLRSAEngine{KeyType::kRsa, Hash::kSha1, Hash::kSha256, kRsaPkcs7};
constexpr QLEngine QLSM2Engine{KeyType::kSm2, Hash::kSm3, Hash::kSm3, kSm2Pkcs7};
constexpr QLEngine QLSafePadKave{KeyType::kSm2, Hash::kSm3, Hash::kSm3, kSm2Pkcs7, /*key_in_pad=*/true};

Bytes digest_to_sign(const QLEngine& engine, const Signer& signer, ByteView message) {
    // The pad makes its key while it signs, so there is no certificate yet to take a key from.
    if (engine.key_in_pad)
        return crypto::digest(engine.hash, message);
    const EVP_PKEY* key = X509_get0_pubkey(signer.certificate());
    require(engine.key_type == KeyType::kRsa ? crypto::is_rsa(key) : crypto::is_sm2(key), kWrongKeyType,
            "the certificate is for another algorithm");
    return crypto::digest_to_sign(key, message, engine.hash);
}

}  // namespace

const QLEngine* QLEngine::of(SIG_ALG algorithm) {
    switch (algorithm) {
        case SIG_ALG_RSA: return &QLRSAEngine;
        case SIG_ALG_SM2: return &QLSM2Engine;
        case SIG_ALG_SM2_PAD: return &QLSafePadKave;
    }
    return nullptr;
}

Bytes QLEngine::sign_content(Signer& signer, ByteView content, const std::function<Bytes(ByteView)>& stamp) const {
    const Bytes attributes = signed_attributes(names, crypto::digest(hash, content));
    const Bytes signature = signer.sign(digest_to_sign(*this, signer, attributes));
    // The certificate is read after sign(), because a pad signer obtains it there; the stamp
    // likewise needs the finished signature.
    return write_detached_pkcs7(names, {signer.certificate(), attributes, signature, stamp(signature)});
}

bool QLEngine::signed_content(const SignedData& signature, ByteView content) const {
    return signature.verifies(content, key_in_pad ? Sm2Digest::kPlain : Sm2Digest::kWithIdentity);
}

std::optional<bool> QLEngine::signed_content_sha1(const SignedData& signature, ByteView sha1) const {
    return signature.verifies_sha1(sha1, key_in_pad ? Sm2Digest::kPlain : Sm2Digest::kWithIdentity);
}

CertOID::Digest QLEngine::document_digest(ByteView document) const {
    return {crypto::name_of(hash), to_hex(crypto::digest(hash, document))};
}

}  // namespace ql
