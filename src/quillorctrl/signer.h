#pragma once

#include <memory>

#include "crypto/certificate.h"
#include "evidence/cert_oid.h"

class ZRQUtil;

namespace ql {

enum class KeyType { kRsa, kSm2 };

/// Where the private key of a signing is. Whatever fails throws a Failure.
class Signer {
public:
    virtual ~Signer() = default;

    /// Starts slow work that can go on while the person draws.
    virtual void warm_up() {}

    /// Gets the certificate, as far as that can be done before there is something to sign.
    virtual void acquire_certificate(const CertOID& evidence) = 0;
    /// Null until there is one.
    const X509* certificate() const { return m_certificate.get(); }
    /// The room that a certificate made for this signing takes; 0 for one that is not.
    virtual size_t event_certificate_size() const { return 0; }

    /// The signature as PKCS#7 holds it. Afterwards there is a certificate.
    virtual Bytes sign(ByteView digest) = 0;

protected:
    crypto::Certificate m_certificate;
};

/// A key that is made for one signature and then wiped, with a certificate from the verification server.
std::unique_ptr<Signer> make_event_signer(KeyType type);

/// Has the server certify the key for this evidence, and checks that it has.
crypto::Certificate request_event_certificate(ByteView request, const EVP_PKEY* key, const std::string& evidence);

/// The first USB key. The library must outlive the signer.
std::unique_ptr<Signer> make_key_signer(ZRQUtil& library);
void check_first_key(ZRQUtil& library, KeyType type);
/// The GIF on the first key.
Bytes picture_of_first_key(ZRQUtil& library);

/// The secure signing pad, which makes a key and signs with it in one command.
std::unique_ptr<Signer> make_pad_signer();
void check_pad(int timeout_seconds);

}  // namespace ql
