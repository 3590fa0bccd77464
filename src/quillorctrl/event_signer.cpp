/*
 * Signs with a key made for one signature, certified by the server over the evidence of the
 * signing. The key may be started early in the background; acquire_certificate() waits for it,
 * sends a PKCS#10 request with the evidence and keeps the key, and sign() uses it up. The check of
 * the server's certificate also serves signers whose key is made elsewhere.
 */
#include <future>

#include "crypto/rsa.h"
#include "crypto/signature.h"
#include "crypto/sm2.h"
#include "der.h"
#include "evidence.h"
#include "failure.h"
#include "server.h"
#include "signer.h"

namespace ql {
namespace {

constexpr unsigned kRsaBits = 2048;
constexpr char kSha256WithRsa[] = "1.2.840.113549.1.1.11";
constexpr char kSm2WithSm3[] = "1.2.156.10197.1.501";

crypto::Key make_key(KeyType type) {
    return type == KeyType::kRsa ? crypto::rsa::generate(kRsaBits) : crypto::sm2::generate();
}

Bytes signed_by(EVP_PKEY* key, ByteView digest) {
    auto signature = crypto::sign_digest(key, digest);
    require(signature.has_value(), kSigningFailed, "the one-time key cannot sign this");
    return std::move(*signature);
}

/// PKCS#10 without a subject: the server takes the name from the evidence.
Bytes certificate_request(EVP_PKEY* key) {
    // These exact bytes are what the signature below covers, so they are encoded once and reused.
    // The empty sequence is the subject and the empty [0] the attributes.
    const Bytes information = der::sequence(
        {der::small_integer(0), der::sequence({}), crypto::to_der<EVP_PKEY>(key, i2d_PUBKEY), der::tagged(0, {})});
    // The identifier has to agree with the digest signed below: the RSA one names SHA-256, as does
    // the Hash argument.
    const Bytes algorithm = crypto::is_sm2(key) ? der::sequence({der::object_identifier(kSm2WithSm3)})
                                                : der::sequence({der::object_identifier(kSha256WithRsa), der::null()});
    const Bytes signature = signed_by(key, crypto::digest_to_sign(key, information, crypto::Hash::kSha256));
    return der::sequence({information, algorithm, der::bit_string(signature)});
}

class EventSigner final : public Signer {
public:
    explicit EventSigner(KeyType type) : m_type(type) {}

    void warm_up() override {
        // A second call keeps the key already coming. Destroying the signer while the key is being
        // made waits for the thread, as the future comes from std::async.
        if (!m_coming_key.valid())
            m_coming_key = std::async(std::launch::async, make_key, m_type);
    }

    void acquire_certificate(const CertOID& evidence) override {
        // get() waits for the key and leaves the future invalid, so a later warm_up() starts a
        // fresh one.
        crypto::Key key = m_coming_key.valid() ? m_coming_key.get() : make_key(m_type);
        require(key != nullptr, kInternalError, "cannot make a one-time key");
        m_certificate = request_event_certificate(certificate_request(key.get()), key.get(), evidence_json(evidence));
        // Kept last: when the request throws, the new key is never available for signing.
        m_key = std::move(key);
    }

    size_t event_certificate_size() const override { return crypto::certificate_der(certificate()).size(); }

    Bytes sign(ByteView digest) override {
        // OpenSSL wipes a key when it frees it.
        const crypto::Key key = std::move(m_key);
        require(key != nullptr, kSigningFailed, "the one-time key has been used");
        return signed_by(key.get(), digest);
    }

private:
    KeyType m_type;
    std::future<crypto::Key> m_coming_key;
    crypto::Key m_key;
};

}  // namespace

std::unique_ptr<Signer> make_event_signer(KeyType type) {
    return std::make_unique<EventSigner>(type);
}

crypto::Certificate request_event_certificate(ByteView request, const EVP_PKEY* key, const std::string& evidence) {
    crypto::Certificate certificate = crypto::certificate_from_der(server::event_certificate(request, evidence));
    const EVP_PKEY* certified = certificate ? X509_get0_pubkey(certificate.get()) : nullptr;
    // A null certificate stops at the first test. EVP_PKEY_eq can also return negative values,
    // hence the comparison with 1. The evidence must come back character for character.
    require(certified && EVP_PKEY_eq(certified, key) == 1 &&
                crypto::extension_text(certificate.get(), kEvidenceOid) == evidence,
            kServerAnswerWrong, "the server's certificate is not for this key and evidence");
    return certificate;
}

}  // namespace ql
