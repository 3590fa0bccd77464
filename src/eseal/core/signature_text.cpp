#include "eseal/signature_text.h"

#include <algorithm>

#include "common/base64.h"
#include "platform/text.h"

namespace eseal {
namespace {

constexpr std::string_view kAccent = "`";
constexpr std::string_view kFieldSeparator = "````";
constexpr std::string_view kBlockSeparator = "[`~]";
constexpr size_t kNotFound = std::string_view::npos;

/// Takes the text up to the next block separator, and the separator, off the front.
std::optional<std::string_view> take_block_part(std::string_view& rest) {
    const size_t end = platform::find_in_gbk(rest, kBlockSeparator);
    if (end == kNotFound)
        return std::nullopt;
    const std::string_view part = rest.substr(0, end);
    rest.remove_prefix(end + kBlockSeparator.size());
    return part;
}

struct BlockParts {
    std::string_view text;
    std::string_view picture_base64;
    std::string_view after;
};

std::optional<BlockParts> block_parts(std::string_view rest) {
    const auto before = take_block_part(rest);
    const auto text = take_block_part(rest);
    const auto picture = take_block_part(rest);
    if (!before || !text || !picture)
        return std::nullopt;
    return BlockParts{*text, *picture, rest};
}

std::string join_block(std::string_view text, std::string_view picture_base64) {
    std::string block(kBlockSeparator);
    return block.append(text).append(kBlockSeparator).append(picture_base64).append(kBlockSeparator);
}

/// Takes `size` bytes, and four more for the separator behind them, off the front.
std::string take_field(std::string_view& rest, size_t size) {
    const std::string_view field = rest.substr(0, size);
    rest.remove_prefix(std::min(rest.size(), field.size() + kFieldSeparator.size()));
    return std::string(field);
}

std::string take_field(std::string_view& rest) {
    return take_field(rest, platform::find_in_gbk(rest, kAccent));
}

}  // namespace

std::string ContentBlock::joined() const {
    return join_block(text, base64_encode(picture));
}

std::optional<ContentBlock> ContentBlock::find_in(std::string_view text) {
    const auto parts = block_parts(text);
    Bytes picture = parts ? base64_decode_prefix(parts->picture_base64) : Bytes();
    if (picture.empty())
        return std::nullopt;
    return ContentBlock{std::string(parts->text), std::move(picture)};
}

std::string SignatureText::joined() const {
    std::string text = signature;
    for (const std::string* field : {&public_key, &certificate, &sign_time, &container, &content})
        text.append(kFieldSeparator).append(*field);
    return text;
}

std::optional<std::string> SignatureText::signed_block(std::string_view fresh_content) const {
    // With bytes allowed behind the block, the end of a sealed document could be cut off and hidden there.
    const auto parts = block_parts(content);
    if (!parts || !parts->after.empty())
        return std::nullopt;
    return join_block(fresh_content, parts->picture_base64);
}

std::optional<SignatureText> SplitSignature(std::string_view text) {
    const size_t first = text.find(kAccent);
    const size_t second = first == 0 || first == kNotFound ? first : text.find(kFieldSeparator, first + 2);
    if (second == kNotFound)
        return std::nullopt;

    SignatureText fields;
    fields.signature = text.substr(0, first);
    if (const size_t start = first + kFieldSeparator.size(); second > start)
        fields.public_key = text.substr(start, second - start);
    std::string_view rest = text;
    take_field(rest, second);
    fields.certificate = take_field(rest);
    fields.sign_time = take_field(rest);
    fields.container = take_field(rest);
    fields.content = rest;
    return fields;
}

std::optional<ContentBlock> stored_block(std::string_view signature_text) {
    // A block planted in the unsigned public-key field comes first in the text, and must not be the one that is shown.
    const auto fields = SplitSignature(signature_text);
    return ContentBlock::find_in(fields ? std::string_view(fields->content) : signature_text);
}

}  // namespace eseal
