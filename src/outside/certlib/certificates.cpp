#include "certificates.h"

#include "common/base64.h"
#include "crypto/signature.h"
#include "crypto/trust.h"
#include "platform/clock.h"
#include "settings.h"

namespace zrq {
namespace {

constexpr const char* kEntityExtensions[] = {"1.2.86.11.7.1.8", "2.16.840.1.113732.2"};

Result<std::string> name_text(const X509_NAME* name, int nid) {
    auto text = crypto::name_part(name, nid);
    return text ? Result(std::move(*text)) : kBadCertificate;
}

Result<std::string> time_text(const ASN1_TIME* time) {
    const auto seconds = crypto::seconds_of(time);
    if (!seconds)
        return kBadCertificate;
    return platform::compact_time_text(platform::civil_time(*seconds, platform::kUtcPlus8));
}

Result<std::string> key_type(const EVP_PKEY* key) {
    if (crypto::is_rsa(key))
        return std::string("RSA");
    return crypto::is_sm2(key) ? Result(std::string("SM2")) : kNotSupported;
}

/// Whether the configured authorities vouched for the certificate at that moment.
bool is_trusted(const X509* certificate, int64_t moment) {
    return crypto::Authorities::configured().vouch_for(crypto::certificate_der(certificate), {}, moment).trusted();
}

}  // namespace

Result<std::string> certificate_info(const X509* certificate, int32_t item) {
    const X509_NAME* subject = X509_get_subject_name(certificate);
    switch (item) {
        case kCertVersion: return std::to_string(X509_get_version(certificate) + 1);
        case kCertSerialNumber: return crypto::serial_number(certificate);
        case kCertKeyType: return key_type(X509_get0_pubkey(certificate));
        case kCertIssuerName: return name_text(X509_get_issuer_name(certificate), NID_commonName);
        case kCertValidFrom: return time_text(X509_get0_notBefore(certificate));
        case kCertValidUntil: return time_text(X509_get0_notAfter(certificate));
        case kCertSubjectCountry: return name_text(subject, NID_countryName);
        case kCertSubjectOrganisation: return name_text(subject, NID_organizationName);
        case kCertSubjectUnit: return name_text(subject, NID_organizationalUnitName);
        case kCertSubjectName: return name_text(subject, NID_commonName);
        case kCertPublicKey:
            return base64_encode(crypto::to_der<X509_PUBKEY>(X509_get_X509_PUBKEY(certificate), i2d_X509_PUBKEY));
        default: return kNotSupported;
    }
}

Result<std::string> certificate_entity(const X509* certificate) {
    for (const char* oid : kEntityExtensions) {
        if (auto text = crypto::extension_text(certificate, oid); text && !text->empty())
            return std::move(*text);
    }
    return crypto::serial_number(certificate);
}

Code validate_certificate(X509* certificate) {
    const auto start = crypto::seconds_of(X509_get0_notBefore(certificate));
    const auto end = crypto::seconds_of(X509_get0_notAfter(certificate));
    if (!start || !end)
        return kBadCertificate;
    const int64_t now = platform::system_clock().now();
    // Whether it is in force is told apart below.
    if (!is_trusted(certificate, crypto::within_validity(crypto::certificate_der(certificate), now)))
        return kNotTrusted;
    if (now < *start)
        return kNotYetValid;
    return now > *end ? kExpired : kOk;
}

}  // namespace zrq
