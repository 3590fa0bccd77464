/*
 * Decides whether a certificate chains to one of the configured authorities at a given moment.
 * `configured` finds the PEM file through the settings and loads its certificates into the object;
 * `vouch_for` then builds a new OpenSSL store and check for each question, so it changes nothing
 * in the object. The outcome is a verdict with the reason for a refusal, which `text` turns into a
 * log line.
 */
#include "crypto/trust.h"

#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <algorithm>

#include "common/ini_parser.h"
#include "common/settings_file.h"
#include "platform/text.h"

namespace crypto {
namespace {

// Frees the list alone; the certificates in it belong to `links`.
void free_stack(STACK_OF(X509) * stack) {
    sk_X509_free(stack);
}

using Store = Owned<X509_STORE, X509_STORE_free>;
using StoreCheck = Owned<X509_STORE_CTX, X509_STORE_CTX_free>;
using Stack = Owned<STACK_OF(X509), free_stack>;

}  // namespace

std::string TrustVerdict::text() const {
    switch (trust) {
        case Trust::kTrusted: return "the certificate is trusted";
        case Trust::kNoAuthority: return "the certificate is not trusted: no trusted authority is configured";
        case Trust::kNotTrusted: break;
    }
    return "the certificate is not trusted: no trusted authority vouches for it" +
           (detail.empty() ? std::string() : " (" + detail + ")");
}

platform::Path trust_anchors_file(const platform::Path& program_folder) {
    const platform::Path settings = settings_file("ZRQAppCOM.ini", program_folder);
    IniParser ini;
    ini.load(settings);
    // An empty value counts as not set and falls through to the default file name.
    if (const IniEntry* named = ini.find("TrustAnchors", "ZRQAppCOM"); named && !named->value.empty())
        return settings.parent_path() / platform::native_path(named->value);
    return settings_file("trust_anchors.pem", program_folder);
}

int64_t within_validity(ByteView certificate, int64_t moment) {
    const Certificate parsed = certificate_from_der(certificate);
    const auto start = parsed ? seconds_of(X509_get0_notBefore(parsed.get())) : std::nullopt;
    const auto end = parsed ? seconds_of(X509_get0_notAfter(parsed.get())) : std::nullopt;
    // std::clamp needs a lower bound that is not above the upper one, so an empty or reversed
    // period leaves the moment as it is. For a validity from 100 to 200, 50 becomes 100 and 250
    // becomes 199.
    if (!start || !end || *end <= *start)
        return moment;
    // OpenSSL counts the last second as expired already.
    return std::clamp(moment, *start, *end - 1);
}

Authorities Authorities::configured() {
    // A file that cannot be read counts as empty text, which leaves no authorities and so makes
    // every verdict kNoAuthority.
    return Authorities(platform::read_file(trust_anchors_file()).value_or(Bytes()));
}

Authorities::Authorities(ByteView pem) : m_certificates(certificates_from_pem(pem)) {}

TrustVerdict Authorities::vouch_for(ByteView certificate, std::span<const Bytes> carried, int64_t moment,
                                    Role role) const {
    if (m_certificates.empty())
        return {Trust::kNoAuthority, {}};
    const Certificate subject = certificate_from_der(certificate);
    if (!subject)
        return {Trust::kNotTrusted, "the certificate cannot be read"};

    // Read again, so that an SM2 issuer's signature is checked under the identity that it signed with.
    std::vector<Certificate> links;
    for (const Bytes& der : carried) {
        // A carried certificate that cannot be read is passed over; the chain may still be
        // complete without it.
        if (Certificate link = certificate_from_der(der))
            links.push_back(std::move(link));
    }
    // The check refers to all of these, so it goes first.
    const Store store(X509_STORE_new());
    const Stack untrusted(sk_X509_new_null());
    const StoreCheck check(X509_STORE_CTX_new());
    if (!store || !check || !untrusted)
        return {Trust::kNotTrusted, "out of memory"};
    // The store takes its own reference to each authority, while the stack below only borrows the
    // links.
    for (const Certificate& authority : m_certificates)
        X509_STORE_add_cert(store.get(), authority.get());
    for (const Certificate& link : links)
        sk_X509_push(untrusted.get(), link.get());
    if (!X509_STORE_CTX_init(check.get(), store.get(), subject.get(), untrusted.get()))
        return {Trust::kNotTrusted, "the check cannot be prepared"};
    // Lets a chain end at a configured authority that is not self-signed; otherwise OpenSSL would
    // go on looking for a root.
    X509_STORE_CTX_set_flags(check.get(), X509_V_FLAG_PARTIAL_CHAIN);
    X509_STORE_CTX_set_time(check.get(), 0, static_cast<time_t>(moment));
    // Anyone that the authorities know can sign a time; only a time stamping authority vouches for one.
    if (role == Role::kTimeStamper && !X509_STORE_CTX_set_purpose(check.get(), X509_PURPOSE_TIMESTAMP_SIGN))
        return {Trust::kNotTrusted, "the check cannot be prepared"};
    if (X509_verify_cert(check.get()) == 1)
        return {Trust::kTrusted, {}};
    return {Trust::kNotTrusted, X509_verify_cert_error_string(X509_STORE_CTX_get_error(check.get()))};
}

}  // namespace crypto
