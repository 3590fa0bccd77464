#pragma once

#include "eseal/sign_util.h"

/// The two forms in which a key carries its owner's seal (docs/seal-formats.md). What is read here points into the
/// bytes that it was read from.
namespace eseal {

/// The file "ESEAL": a header and a picture, signed by whoever made the seal.
struct ESealFile {
    static constexpr size_t kHeaderSize = 328;

    ByteView header;
    ByteView picture;
    ByteView certificate;
    ByteView signature;

    static bool has_magic(ByteView file);
    /// Nothing when the file is shorter than its own lengths say.
    static std::optional<ESealFile> parse(ByteView file);
    /// Puts a kept copy and a picture together again. Nothing when the copy is damaged or is for another length.
    static std::optional<ESealFile> from_kept_copy(ByteView copy, ByteView picture);

    SealIdentity identity() const;
    /// What the signature is made over: the Base64 text of header and picture.
    std::string signed_text() const;

    Bytes bytes() const;
    /// All but the picture, as the controls store it in their documents.
    Bytes kept_copy() const;
};

/// The older file "stamp2": some text, a marker and a picture. It is not signed.
struct StampFile {
    ByteView picture;

    /// Nothing without the marker. The picture may be empty.
    static std::optional<StampFile> parse(ByteView file);
};

}  // namespace eseal
