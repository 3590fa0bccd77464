#pragma once

#include <openssl/x509.h>

#include <string>
#include <vector>

#include "crypto/openssl.h"

/// Reading X.509 certificates. Texts are UTF-8.
namespace crypto {

using Certificate = Owned<X509, X509_free>;

/// Null when the bytes do not start with one.
Certificate certificate_from_der(ByteView der);
/// Every certificate in the text, up to the first damaged one.
std::vector<Certificate> certificates_from_pem(ByteView pem);

Bytes certificate_der(const X509* certificate);
std::string certificate_pem(const X509* certificate);

/// In upper-case hexadecimal, two digits for each byte.
std::string serial_number(const X509* certificate);

/// The part of a name with this NID, such as NID_commonName.
std::optional<std::string> name_part(const X509_NAME* name, int nid);

/// Seconds since 1970.
std::optional<int64_t> seconds_of(const ASN1_TIME* time);

/// The extension with this dotted identifier: the text of the ASN.1 string that it holds, or else its bytes.
std::optional<std::string> extension_text(const X509* certificate, const std::string& oid);

/// The content of any ASN.1 string; empty for null.
ByteView view_of(const ASN1_STRING* string);

}  // namespace crypto
