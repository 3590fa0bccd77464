#pragma once

#include <span>
#include <string>
#include <vector>

#include "crypto/certificate.h"
#include "platform/folders.h"

/// Who vouches for a signer. A value that matches the certificate a signature carries proves only that whoever made
/// that certificate signed; the signer is known once an authority that this installation trusts has issued it.
///
/// The rule, for signing and for every check of a signature or a seal: a certificate is trusted when it chains to a
/// certificate of the configured authorities, through the intermediate certificates that the signature carries,
/// with every certificate of the chain valid at the given moment (for a check, the signing time that the signature
/// states, or its time stamp's). An authority need not be a root. Revocation is not checked, nor the purposes written
/// in a signer's certificate; the signer of a time stamp must hold a certificate for time stamps, as RFC 3161 asks.
namespace crypto {

/// What a certificate is to be trusted for.
enum class Role {
    kSigner,
    kTimeStamper,  ///< its extended key usage is time stamping alone, and critical
};

enum class Trust {
    kTrusted,
    kNotTrusted,   ///< no configured authority vouches for it at that moment
    kNoAuthority,  ///< none is configured, so nothing is trusted
};

struct TrustVerdict {
    Trust trust = Trust::kNotTrusted;
    std::string detail;  ///< why not, in OpenSSL's words; empty when trusted

    bool trusted() const { return trust == Trust::kTrusted; }
    /// One line for a log: that the certificate is not trusted, or that no trusted authority is configured.
    std::string text() const;
};

/// The PEM file of the authorities' certificates: the one that the setting `TrustAnchors` of "ZRQAppCOM.ini" names
/// (relative to that file's folder), or else "trust_anchors.pem". Both files are looked for in the user's
/// configuration folder and then in the program folder.
platform::Path trust_anchors_file(const platform::Path& program_folder = platform::program_folder());

/// The moment brought within the DER certificate's validity, for a time that nothing signed, or for a check that
/// leaves the certificate's own validity to others. Unchanged when the certificate cannot be read.
int64_t within_validity(ByteView certificate, int64_t moment);

class Authorities {
public:
    /// Those of `trust_anchors_file`; none when it is missing or holds none.
    static Authorities configured();
    /// Every certificate in the text, up to the first damaged one.
    explicit Authorities(ByteView pem);

    bool empty() const { return m_certificates.empty(); }

    /// Whether they vouch for the DER certificate at the moment (seconds since 1970). `carried` are the other
    /// certificates, in DER, that came with it; they count only as links towards an authority.
    TrustVerdict vouch_for(ByteView certificate, std::span<const Bytes> carried, int64_t moment,
                           Role role = Role::kSigner) const;

private:
    std::vector<Certificate> m_certificates;
};

}  // namespace crypto
