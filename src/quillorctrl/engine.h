#pragma once

#include <functional>

#include "PdfSealKit2.h"
#include "crypto/digest.h"
#include "pkcs7.h"
#include "signer.h"

namespace ql {

/// The algorithms of one SIG_ALG. Whatever fails throws a Failure.
struct QLEngine {
    /// Null for an unknown algorithm.
    static const QLEngine* of(SIG_ALG algorithm);

    /// Signs the content as a detached PKCS#7. `stamp` is given the signature and answers with a token, or nothing.
    Bytes sign_content(Signer& signer, ByteView content, const std::function<Bytes(ByteView)>& stamp) const;

    bool signed_content(const SignedData& signature, ByteView content) const;
    /// The same from the content's SHA-1; nothing when that cannot tell.
    std::optional<bool> signed_content_sha1(const SignedData& signature, ByteView sha1) const;

    /// What an event certificate records of a document.
    CertOID::Digest document_digest(ByteView document) const;

    KeyType key_type;
    crypto::Hash hash;
    crypto::Hash time_stamp_hash;
    Pkcs7Names names;
    bool key_in_pad = false;
};

}  // namespace ql
