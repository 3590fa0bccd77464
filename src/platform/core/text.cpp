#include "platform/text.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <stdexcept>

#include "platform/bytes.h"

namespace platform {
namespace {

constexpr std::string_view kReplacementUtf8 = "\uFFFD";
constexpr std::string_view kReplacementUtf16 = "\xFD\xFF";

class Converter {
public:
    Converter(const char* from, const char* to) : m_state(iconv_open(to, from)) {
        if (m_state == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("the C library cannot convert ") + from + " to " + to);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter() { iconv_close(m_state); }

    /// Moves as much as converts from the front of `input` to the end of `output`. True when that was all.
    bool run(std::string_view& input, std::string& output) {
        std::array<char, 4096> chunk;
        while (!input.empty()) {
            char* in = const_cast<char*>(input.data());
            char* out = chunk.data();
            size_t in_left = input.size();
            size_t out_left = chunk.size();
            const bool stuck = iconv(m_state, &in, &in_left, &out, &out_left) == size_t(-1) && errno != E2BIG;
            output.append(chunk.data(), out);
            input = {in, in_left};
            if (stuck)
                return false;
        }
        return true;
    }

    std::optional<std::string> whole(std::string_view input) {
        std::string output;
        return run(input, output) ? std::optional(std::move(output)) : std::nullopt;
    }

    /// Converts everything; where the converter is stuck, `rescue(rest, output)` handles some bytes and says how many.
    template <typename Rescue>
    std::string with_rescue(std::string_view input, Rescue rescue) {
        std::string output;
        while (!run(input, output))
            input.remove_prefix(rescue(input, output));
        return output;
    }

private:
    iconv_t m_state;
};

bool in_range(char c, uint8_t low, uint8_t high) {
    return static_cast<uint8_t>(c) >= low && static_cast<uint8_t>(c) <= high;
}

bool is_ascii(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return in_range(c, 0x00, 0x7F); });
}

size_t utf8_char_size(char lead) {
    return in_range(lead, 0xF0, 0xF4) ? 4 : in_range(lead, 0xE0, 0xEF) ? 3 : in_range(lead, 0xC2, 0xDF) ? 2 : 1;
}

}  // namespace

std::string to_gbk(std::string_view utf8) {
    if (is_ascii(utf8))
        return std::string(utf8);
    Converter wider("UTF-8", "GB18030");
    return Converter("UTF-8", "GBK").with_rescue(utf8, [&](std::string_view rest, std::string& output) {
        const std::string_view character = rest.substr(0, utf8_char_size(rest.front()));
        const auto converted = wider.whole(character);
        output += converted ? *converted : rest.substr(0, 1);
        return converted ? character.size() : 1;
    });
}

std::string from_gbk(std::string_view gbk) {
    if (is_ascii(gbk))
        return std::string(gbk);
    Converter wider("GB18030", "UTF-8");
    return Converter("GBK", "UTF-8").with_rescue(gbk, [&](std::string_view rest, std::string& output) {
        const std::string_view character = rest.substr(0, gbk_char_size(rest));
        const auto converted = wider.whole(character);
        output += converted ? *converted : kReplacementUtf8;
        return converted ? character.size() : 1;
    });
}

std::optional<std::string> to_gbk_exactly(std::string_view utf8) {
    return Converter("UTF-8", "GBK").whole(utf8);
}

std::optional<std::string> from_gbk_exactly(std::string_view gbk) {
    return Converter("GBK", "UTF-8").whole(gbk);
}

bool is_utf8(std::string_view bytes) {
    return is_ascii(bytes) || Converter("UTF-8", "UTF-16LE").whole(bytes).has_value();
}

std::string from_utf8_or_gbk(std::string_view bytes) {
    const bool has_long_sequence = std::ranges::any_of(bytes, [](char c) { return utf8_char_size(c) >= 3; });
    return has_long_sequence && is_utf8(bytes) ? std::string(bytes) : from_gbk(bytes);
}

std::string native_path(std::string_view bytes) {
    return is_utf8(bytes) ? std::string(bytes) : from_gbk(bytes);
}

std::u16string to_utf16(std::string_view utf8) {
    const std::string bytes = Converter("UTF-8", "UTF-16LE").with_rescue(utf8, [](auto, std::string& output) {
        output += kReplacementUtf16;
        return size_t{1};
    });
    std::u16string units(bytes.size() / 2, 0);
    bytes.copy(reinterpret_cast<char*>(units.data()), bytes.size());
    return units;
}

std::string from_utf16(std::u16string_view utf16) {
    const std::string_view bytes(reinterpret_cast<const char*>(utf16.data()), 2 * utf16.size());
    return Converter("UTF-16LE", "UTF-8").with_rescue(bytes, [](auto, std::string& output) {
        output += kReplacementUtf8;
        return size_t{2};
    });
}

size_t gbk_char_size(std::string_view gbk) {
    if (gbk.size() < 2 || !in_range(gbk[0], 0x81, 0xFE))
        return 1;
    if (gbk.size() >= 4 && in_range(gbk[1], '0', '9') && in_range(gbk[2], 0x81, 0xFE) && in_range(gbk[3], '0', '9'))
        return 4;
    return in_range(gbk[1], 0x40, 0x7E) || in_range(gbk[1], 0x80, 0xFE) ? 2 : 1;
}

size_t find_in_gbk(std::string_view gbk, std::string_view wanted, size_t from) {
    for (size_t at = from; at < gbk.size(); at += gbk_char_size(gbk.substr(at))) {
        if (gbk.substr(at).starts_with(wanted))
            return at;
    }
    return std::string_view::npos;
}

std::string_view cut_gbk(std::string_view gbk, size_t max_bytes) {
    size_t end = 0;
    while (end < gbk.size() && end + gbk_char_size(gbk.substr(end)) <= max_bytes)
        end += gbk_char_size(gbk.substr(end));
    return gbk.substr(0, end);
}

std::string ascii_lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (in_range(c, 'A', 'Z'))
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ascii_lower(a) == ascii_lower(b);
}

std::string_view trimmed(std::string_view text, std::string_view blanks) {
    text.remove_prefix(std::min(text.find_first_not_of(blanks), text.size()));
    return text.substr(0, text.find_last_not_of(blanks) + 1);
}

std::vector<std::string> split(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    for (size_t at = 0; (at = text.find(separator)) != std::string_view::npos;) {
        pieces.emplace_back(text.substr(0, at));
        text.remove_prefix(at + separator.size());
    }
    pieces.emplace_back(text);
    return pieces;
}

std::string formatted(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int size = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);

    std::string text(static_cast<size_t>(std::max(size, 0)), '\0');
    va_start(arguments, format);
    std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    va_end(arguments);
    return text;
}

std::string fixed_point(double number, int decimals) {
    constexpr size_t kLongestWholePart = 311;
    std::string text(kLongestWholePart + static_cast<size_t>(decimals), '\0');
    const auto end = std::to_chars(text.data(), text.data() + text.size(), number, std::chars_format::fixed, decimals);
    return {text.data(), end.ptr};
}

std::string percent_encode(std::string_view bytes) {
    std::string text;
    for (const char& c : bytes) {
        if (in_range(c, 'a', 'z') || in_range(c, 'A', 'Z') || in_range(c, '0', '9') || c == '-' || c == '_' || c == '.')
            text += c;
        else
            text += '%' + to_hex(std::string_view(&c, 1));
    }
    return text;
}

std::string percent_decode(std::string_view text) {
    std::string bytes;
    while (!text.empty()) {
        const auto byte = text.front() == '%' ? from_hex(text.substr(1, 2)) : std::nullopt;
        const bool escaped = byte && byte->size() == 1;
        bytes += escaped ? static_cast<char>(byte->front()) : text.front();
        text.remove_prefix(escaped ? 3 : 1);
    }
    return bytes;
}

std::optional<std::string> bus_exec_word(std::string_view path) {
    if (path.find_first_of("\"\\$`\n") == std::string_view::npos)
        return '"' + std::string(path) + '"';
    if (path.find_first_of("'\n") == std::string_view::npos)
        return '\'' + std::string(path) + '\'';
    return std::nullopt;
}

}  // namespace platform
