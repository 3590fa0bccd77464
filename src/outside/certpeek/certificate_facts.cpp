/*
 * Parses DER bytes once with OpenSSL and renders each part of the certificate as display text
 * through small helpers. Where a name part, date or key cannot be converted, its helper gives
 * empty text, so the row keeps its label and the other facts are still shown. Only a failed parse
 * gives no result at all.
 */
#include "certificate_facts.h"

#include <openssl/x509.h>

#include <ctime>

#include "crypto/digest.h"
#include "crypto/openssl.h"
#include "platform/clock.h"

namespace {

// ASN1_STRING_to_UTF8 allocates its output, hence the OPENSSL_free. On failure the size is
// negative and the pointer stays null, which OPENSSL_free accepts.
std::string utf8_of(const ASN1_STRING* string) {
    unsigned char* converted = nullptr;
    const int size = ASN1_STRING_to_UTF8(&converted, string);
    std::string text = size > 0 ? to_text({converted, static_cast<size_t>(size)}) : std::string();
    OPENSSL_free(converted);
    return text;
}

std::string whole_name(const X509_NAME* name) {
    std::string text;
    // Runs from the last entry to the first, so a name stored as C=CN, O=X, CN=Y reads "CN=Y, O=X,
    // C=CN".
    for (int i = X509_NAME_entry_count(name); i-- > 0;) {
        const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
        text += std::string(text.empty() ? "" : ", ") + OBJ_nid2sn(OBJ_obj2nid(X509_NAME_ENTRY_get_object(entry))) +
                "=" + utf8_of(X509_NAME_ENTRY_get_data(entry));
    }
    return text;
}

std::string common_name(const X509_NAME* name) {
    // The -1 starts the search at the first entry, so the first of several common names wins. A
    // name without one is shown whole.
    const int index = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
    return index < 0 ? whole_name(name) : utf8_of(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index)));
}

std::string time_text(const ASN1_TIME* time) {
    std::tm utc{};
    if (!ASN1_TIME_to_tm(time, &utc))
        return {};
    // timegm takes the fields as UTC, where mktime would apply the machine's own zone. The shift
    // to UTC+8 is then made once: 20:00 UTC shows as 04:00 of the next day.
    return platform::readable_time_text(platform::civil_time(timegm(&utc), platform::kUtcPlus8)) + " (UTC+8)";
}

std::string key_text(const EVP_PKEY* key) {
    const char* type = key ? EVP_PKEY_get0_type_name(key) : nullptr;
    return type ? std::string(type) + " (" + std::to_string(EVP_PKEY_get_bits(key)) + " 位)" : std::string();
}

std::string serial_text(const ASN1_INTEGER* serial) {
    return to_hex({ASN1_STRING_get0_data(serial), static_cast<size_t>(ASN1_STRING_length(serial))});
}

}  // namespace

std::optional<CertificateFacts> read_certificate_facts(ByteView der) {
    // The getters below lend pointers into this object, so it must live until the last text is
    // built.
    const auto owned = crypto::from_der<X509_free>(der, d2i_X509);
    const X509* certificate = owned.get();
    if (!certificate)
        return std::nullopt;
    return CertificateFacts{
        common_name(X509_get_subject_name(certificate)),
        common_name(X509_get_issuer_name(certificate)),
        {
            {"使用者", whole_name(X509_get_subject_name(certificate))},
            {"颁发者", whole_name(X509_get_issuer_name(certificate))},
            {"序列号", serial_text(X509_get0_serialNumber(certificate))},
            {"生效时间", time_text(X509_get0_notBefore(certificate))},
            {"失效时间", time_text(X509_get0_notAfter(certificate))},
            {"公钥", key_text(X509_get0_pubkey(certificate))},
            {"签名算法", OBJ_nid2ln(X509_get_signature_nid(certificate))},
            {"指纹 (SHA-256)", to_hex(crypto::digest(crypto::Hash::kSha256, der))},
        },
    };
}
