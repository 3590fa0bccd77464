#include "common/base64.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kBytesPerLine = 76 / 4 * 3;

constexpr auto kValues = [] {
    std::array<uint8_t, 256> values{};
    for (size_t i = 0; i < kAlphabet.size(); ++i)
        values[static_cast<uint8_t>(kAlphabet[i])] = static_cast<uint8_t>(i);
    return values;
}();

/// The three bytes that up to four characters stand for.
std::array<uint8_t, 3> decode_group(std::string_view group) {
    uint32_t bits = 0;
    for (size_t i = 0; i < 4; ++i)
        bits = bits << 6 | (i < group.size() ? kValues[static_cast<uint8_t>(group[i])] : 0);
    return {static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits)};
}

}  // namespace

std::string base64_encode(ByteView bytes, bool line_breaks) {
    std::string text;
    text.reserve(bytes.size() / 3 * 4 + bytes.size() / kBytesPerLine + 4);
    for (size_t at = 0; at < bytes.size(); at += 3) {
        if (line_breaks && at > 0 && at % kBytesPerLine == 0)
            text += '\n';
        const size_t count = std::min<size_t>(3, bytes.size() - at);
        uint32_t bits = 0;
        for (size_t i = 0; i < 3; ++i)
            bits = bits << 8 | (i < count ? bytes[at + i] : 0);
        for (size_t i = 0; i < 4; ++i)
            text += i <= count ? kAlphabet[bits >> (18 - 6 * i) & 0x3F] : '=';
    }
    return text;
}

Bytes base64_decode(std::string_view text) {
    Bytes bytes;
    bytes.reserve(text.size() / 4 * 3);
    while (!text.empty()) {
        if (text.front() == '\r' || text.front() == '\n') {
            text.remove_prefix(1);
            continue;
        }
        if (text.size() < 4 || ((text[0] | text[1] | text[2] | text[3]) & 0x80) != 0)
            return {};
        const auto decoded = decode_group(text);
        bytes.push_back(decoded[0]);
        if (text[2] != '=')
            bytes.push_back(decoded[1]);
        if (text[3] != '=')
            bytes.push_back(decoded[2]);
        text.remove_prefix(4);
    }
    return bytes;
}

Bytes base64_decode_prefix(std::string_view text) {
    text = text.substr(0, text.find_first_not_of(kAlphabet));
    Bytes bytes;
    bytes.reserve(text.size() / 4 * 3 + 2);
    for (size_t at = 0; at < text.size(); at += 4) {
        const std::string_view group = text.substr(at, 4);
        append(bytes, ByteView(decode_group(group)).first(group.size() - 1));
    }
    return bytes;
}
