/*
 * Joins byte sequences, converts them to and from hexadecimal text, and erases memory.
 */
#include "platform/bytes.h"

#include <charconv>
#include <cstring>

void append(Bytes& to, ByteView more) {
    to.insert(to.end(), more.begin(), more.end());
}

Bytes concat(std::initializer_list<ByteView> parts) {
    size_t size = 0;
    for (const ByteView part : parts)
        size += part.size();
    Bytes joined;
    joined.reserve(size);
    for (const ByteView part : parts)
        append(joined, part);
    return joined;
}

std::string to_hex(ByteView bytes, HexCase letters) {
    const char* digits = letters == HexCase::kUpper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    text.reserve(2 * bytes.size());
    for (const uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

std::optional<Bytes> from_hex(std::string_view text) {
    Bytes bytes;
    bytes.reserve(text.size() / 2);
    while (!text.empty()) {
        // Spaces may stand between pairs but not inside one: "0A 1b" gives two bytes, "0 A1b"
        // fails. Empty text gives an empty result, not a failure.
        if (text.front() == ' ') {
            text.remove_prefix(1);
            continue;
        }
        uint8_t byte = 0;
        // The end pointer shows whether both characters were digits; for "4g" it stops after the
        // first.
        if (text.size() < 2 || std::from_chars(text.data(), text.data() + 2, byte, 16).ptr != text.data() + 2)
            return std::nullopt;
        bytes.push_back(byte);
        text.remove_prefix(2);
    }
    return bytes;
}

void wipe(void* data, size_t size) {
    // Unlike a plain memset, explicit_bzero is not optimised away when the memory is not read
    // again.
    if (size > 0)
        explicit_bzero(data, size);
}
