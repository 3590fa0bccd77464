#pragma once

#include <openssl/pkcs7.h>

#include <optional>
#include <vector>

#include "crypto/certificate.h"

/// PKCS#7 signed data with one signer, in its usual form and in that of GM/T 0010.
namespace ql {

/// The object identifiers in which the two forms differ.
struct Pkcs7Names {
    const char* signed_data;
    const char* data;
    const char* digest;
    const char* signature;
};

constexpr Pkcs7Names kRsaPkcs7{"1.2.840.113549.1.7.2", "1.2.840.113549.1.7.1", "1.3.14.3.2.26", "1.2.840.113549.1.1.1"};
constexpr Pkcs7Names kSm2Pkcs7{"1.2.156.10197.6.1.4.2.2", "1.2.156.10197.6.1.4.2.1", "1.2.156.10197.1.401",
                               "1.2.156.10197.1.301.1"};

/// The message that the key signs in place of the content.
Bytes signed_attributes(const Pkcs7Names& names, ByteView content_digest);

struct Pkcs7Parts {
    const X509* certificate;
    ByteView signed_attributes;
    ByteView signature;
    ByteView time_stamp_token;  ///< may be empty
};

Bytes write_detached_pkcs7(const Pkcs7Names& names, const Pkcs7Parts& parts);

/// By an algorithm that outside data names. Empty on failure.
Bytes digest_of(ByteView bytes, const EVP_MD* hash);

/// What an SM2 key signs for a message.
enum class Sm2Digest {
    kWithIdentity,  ///< SM3 of the signer's identity and the message, as GM/T 0009 has it
    kPlain,         ///< SM3 of the message: the pad is given the digest before it has made its key
};

/// Signed data from a document or a server. Whatever is wrong with it throws a Failure or fails `verifies`.
class SignedData {
public:
    /// Bytes after the end, such as the unused room of a PDF signature, are ignored.
    explicit SignedData(ByteView der);

    /// The signer's certificate, which must be among those inside.
    const X509* certificate() const { return m_certificate; }
    /// Every certificate inside, the signer's among them, in DER.
    std::vector<Bytes> certificates() const;
    ByteView signature() const;
    /// Empty when it is detached.
    ByteView content() const;
    int content_type() const;
    /// Empty when there is none.
    ByteView time_stamp_token() const;

    /// Whether the certificate's key signed this content, by the digest that the signer names. The signer's digest and
    /// signature algorithms must be ones that the suite knows, fit each other and the key.
    bool verifies(ByteView content, Sm2Digest sm2_digest = Sm2Digest::kWithIdentity) const;
    /// The same, for a content of which only the SHA-1 is known. Nothing when that cannot tell: the signer names
    /// another digest, or its key signed the content itself by a digest that begins with the signer's identity.
    std::optional<bool> verifies_sha1(ByteView sha1, Sm2Digest sm2_digest = Sm2Digest::kWithIdentity) const;

private:
    /// The digest that the signer names, when it and the signature algorithm are ones that the suite knows, fit each
    /// other and the key, and the signed data lists the digest; null otherwise.
    const EVP_MD* checked_digest() const;
    bool is_listed_digest(const X509_ALGOR* digest) const;
    bool attributes_describe(ByteView content_digest) const;
    bool key_signed(ByteView message, const EVP_MD* hash, Sm2Digest sm2_digest) const;

    crypto::Owned<PKCS7_SIGNED, PKCS7_SIGNED_free> m_data;
    PKCS7_SIGNER_INFO* m_signer = nullptr;
    X509* m_certificate = nullptr;
};

}  // namespace ql
