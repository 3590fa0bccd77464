#pragma once

#include <optional>
#include <string>

#include "platform/bytes.h"

/// The form in which a seal is stored in its document (docs/seal-formats.md). All texts here are GBK.
namespace eseal {

/// A text and a seal picture between three separators. The signed block holds the content of the document, the stored
/// block a text that the control wants back when it verifies.
struct ContentBlock {
    std::string text;
    Bytes picture;

    std::string joined() const;
    /// The first block in the text. Nothing when a separator is missing or the picture decodes to nothing.
    static std::optional<ContentBlock> find_in(std::string_view text);
};

/// Six fields. The signature covers none of the other five, only the picture inside the last.
struct SignatureText {
    std::string signature;  ///< Base64
    std::string public_key;
    std::string certificate;  ///< Base64
    std::string sign_time;    ///< seconds since 1970
    std::string container;
    std::string content;  ///< the stored ContentBlock

    std::string joined() const;

    /// What the signature has to match if the document now reads `fresh_content`. Nothing when the block is damaged.
    std::optional<std::string> signed_block(std::string_view fresh_content) const;
};

/// Lenient: from the third field on, a field ends at its first grave accent, and missing ones are empty.
std::optional<SignatureText> SplitSignature(std::string_view text);

/// The block that belongs to a signature text: the one whose picture its signature covers.
std::optional<ContentBlock> stored_block(std::string_view signature_text);

}  // namespace eseal
