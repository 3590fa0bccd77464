#include "crypto/certificate.h"

#include <openssl/pem.h>

#include <ctime>

#include "crypto/sm2.h"
#include "memory_bio.h"

namespace crypto {
namespace {

/// An SM2 issuer signs under the identity of GM/T 0009, which OpenSSL does not assume by itself.
Certificate with_signer_identity(Certificate certificate) {
    if (certificate && X509_get_signature_nid(certificate.get()) == NID_SM2_with_SM3) {
        ASN1_OCTET_STRING* identity = ASN1_OCTET_STRING_new();
        if (identity && ASN1_STRING_set(identity, sm2::kDefaultId.data(), sm2::kDefaultId.size()))
            X509_set0_distinguishing_id(certificate.get(), identity);
        else
            ASN1_OCTET_STRING_free(identity);
    }
    return certificate;
}

std::optional<std::string> utf8_of(const ASN1_STRING* string) {
    unsigned char* utf8 = nullptr;
    const int size = ASN1_STRING_to_UTF8(&utf8, string);
    if (size < 0)
        return std::nullopt;
    std::string text = to_text({utf8, static_cast<size_t>(size)});
    OPENSSL_free(utf8);
    return text;
}

}  // namespace

Certificate certificate_from_der(ByteView der) {
    return with_signer_identity(from_der<X509_free>(der, d2i_X509));
}

std::vector<Certificate> certificates_from_pem(ByteView pem) {
    std::vector<Certificate> certificates;
    const Bio bio = reading_bio(pem);
    // Without a password of its own, OpenSSL would ask on the terminal for a block that claims to be enciphered.
    char no_password[] = "";
    while (X509* next = bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, no_password) : nullptr)
        certificates.push_back(with_signer_identity(Certificate(next)));
    return certificates;
}

Bytes certificate_der(const X509* certificate) {
    return to_der(certificate, i2d_X509);
}

std::string certificate_pem(const X509* certificate) {
    return written_text([&](BIO* bio) { return PEM_write_bio_X509(bio, certificate); });
}

std::string serial_number(const X509* certificate) {
    return to_hex(view_of(X509_get0_serialNumber(certificate)));
}

std::optional<std::string> name_part(const X509_NAME* name, int nid) {
    const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, X509_NAME_get_index_by_NID(name, nid, -1));
    return entry ? utf8_of(X509_NAME_ENTRY_get_data(entry)) : std::nullopt;
}

std::optional<int64_t> seconds_of(const ASN1_TIME* time) {
    std::tm fields{};
    return time && ASN1_TIME_to_tm(time, &fields) ? std::optional<int64_t>(timegm(&fields)) : std::nullopt;
}

std::optional<std::string> extension_text(const X509* certificate, const std::string& oid) {
    const Owned<ASN1_OBJECT, ASN1_OBJECT_free> object(OBJ_txt2obj(oid.c_str(), /*no_name=*/1));
    X509_EXTENSION* extension =
        object ? X509_get_ext(certificate, X509_get_ext_by_OBJ(certificate, object.get(), -1)) : nullptr;
    if (!extension)
        return std::nullopt;
    const ByteView value = view_of(X509_EXTENSION_get_data(extension));
    const auto string = from_der<ASN1_STRING_free>(value, d2i_ASN1_PRINTABLE);
    return (string ? utf8_of(string.get()) : std::nullopt).value_or(to_text(value));
}

ByteView view_of(const ASN1_STRING* string) {
    return string ? ByteView(ASN1_STRING_get0_data(string), static_cast<size_t>(ASN1_STRING_length(string)))
                  : ByteView();
}

}  // namespace crypto
