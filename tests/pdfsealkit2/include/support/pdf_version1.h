#pragma once

#include <functional>
#include <string>

#include "support/pdf_source.h"

/// Vendor signatures of version 1, which the library only reads, written as their signer wrote them.
namespace support {

inline constexpr std::string_view kVersion1Separator = "````";
inline constexpr std::string_view kVersion1Tag = "[`~]";

struct Version1 {
    /// Where the signature text ends, within it: the text of the signed data after the document's digest.
    std::string signed_rest = "by the signer";
    std::string_view separator = kVersion1Separator;
    int range_start = 0;
    /// The annotation's number, and the annotations before it on the first page.
    int number = 20;
    std::string before = "8 0 R";
    std::string rect = "[40 60 140 120]";
    /// Entries of the annotation after its rectangle.
    std::string entries = "/SigAttr 4";
    /// Changed along with the signature, in the same update.
    PdfObjects objects = {};
    /// The value for the digest of the signed text, and the text that stands for the certificate.
    std::function<std::string(std::string_view digest)> sign = [](std::string_view) { return "VALUE"; };
    std::string certificate = "CERT";
    /// When it was signed, in seconds since 1970.
    int64_t seconds = 1704067200;  // 2024-01-01 00:00:00 UTC
};

/// A version-1 signature after the whole of `source`. The signed text holds the digest of the document as it was.
std::string signed_with_version1(const std::string& source, const Version1& order = {});

/// The digest that a version-1 signature over `source` signs.
std::string version1_digest(const std::string& source, std::string_view signed_rest = "by the signer");

/// An update that rewrites the first page's content and repeats the signature 20, under its own number or a new one
/// that the page lists beside it, with a hash range that reaches the update's end.
std::string version1_claimed_whole(const std::string& signature, int number = 20);

/// A value of the RSA identity of the tests, and its certificate as the signature text holds it.
Version1 version1_signed_by_rsa_identity(Version1 order = {});

}  // namespace support
