/*
 * Writes detached PKCS#7 signed data as DER, from the inside out. The caller first has the key
 * sign what signed_attributes returns, then passes those same bytes and the signature to
 * write_detached_pkcs7, with the same Pkcs7Names in both calls. That name set alone decides
 * between the usual form and the GM/T 0010 one, since the structure is the same in both.
 */
#include "der.h"
#include "pkcs7.h"

namespace ql {
namespace {

constexpr char kContentTypeAttribute[] = "1.2.840.113549.1.9.3";
constexpr char kMessageDigestAttribute[] = "1.2.840.113549.1.9.4";
constexpr char kTimeStampAttribute[] = "1.2.840.113549.1.9.16.2.14";
constexpr uint8_t kVersion = 1;

Bytes attribute(const char* type, ByteView value) {
    return der::sequence({der::object_identifier(type), der::set({to_bytes(value)})});
}

Bytes algorithm(const char* name) {
    return der::sequence({der::object_identifier(name), der::null()});
}

Bytes signer_info(const Pkcs7Names& names, const Pkcs7Parts& parts) {
    const Bytes issuer_and_serial =
        der::sequence({crypto::to_der(X509_get_issuer_name(parts.certificate), i2d_X509_NAME),
                       crypto::to_der(X509_get0_serialNumber(parts.certificate), i2d_ASN1_INTEGER)});
    const Bytes unsigned_attributes = parts.time_stamp_token.empty()
                                          ? Bytes()
                                          : der::tagged(1, {attribute(kTimeStampAttribute, parts.time_stamp_token)});
    // The attributes are signed as a SET (tag 0x31) but stand here under [0] (tag 0xA0). Only the
    // tag may change: a verifier restores it and digests the rest as it stands.
    return der::sequence({der::small_integer(kVersion), issuer_and_serial, algorithm(names.digest),
                          der::retagged(0, to_bytes(parts.signed_attributes)), algorithm(names.signature),
                          der::octet_string(parts.signature), unsigned_attributes});
}

}  // namespace

Bytes signed_attributes(const Pkcs7Names& names, ByteView content_digest) {
    return der::set({attribute(kContentTypeAttribute, der::object_identifier(names.data)),
                     attribute(kMessageDigestAttribute, der::octet_string(content_digest))});
}

Bytes write_detached_pkcs7(const Pkcs7Names& names, const Pkcs7Parts& parts) {
    // The digest listed here must be the signer's, or SignedData::is_listed_digest refuses the
    // result.
    const Bytes signed_data = der::sequence({
        der::small_integer(kVersion),
        der::set({algorithm(names.digest)}),
        der::sequence({der::object_identifier(names.data)}),
        der::tagged(0, {crypto::certificate_der(parts.certificate)}),
        der::set({signer_info(names, parts)}),
    });
    return der::sequence({der::object_identifier(names.signed_data), der::tagged(0, {signed_data})});
}

}  // namespace ql
