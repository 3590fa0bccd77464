#include "model/lexer.h"

#include <algorithm>
#include <array>

namespace pdfseal {
namespace {

constexpr size_t kLongestCount = 18;
/// The longest name that the format promises every reader can hold.
constexpr size_t kLongestName = 127;

constexpr auto kIsRegular = [] {
    std::array<bool, 256> regular{};
    for (int byte = 0; byte < 256; ++byte)
        regular[byte] = !is_pdf_space(byte);
    for (const char delimiter : std::string_view("()<>[]{}/%"))
        regular[static_cast<uint8_t>(delimiter)] = false;
    return regular;
}();

/// -1 for a byte that is no hexadecimal digit.
constexpr int hex_value(int byte) {
    if (is_digit(byte))
        return byte - '0';
    const int lower = byte | 0x20;
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

constexpr bool is_octal(int byte) {
    return byte >= '0' && byte <= '7';
}

}  // namespace

std::optional<int64_t> Token::as_count() const {
    if (kind != Kind::kWord || text.size() > kLongestCount || !std::all_of(text.begin(), text.end(), is_digit))
        return std::nullopt;
    int64_t value = 0;
    for (const char digit : text)
        value = value * 10 + (digit - '0');
    return value;
}

int Lexer::peek_in_next_window() {
    if (m_position < 0 || m_position >= m_input.size())
        return kNoByte;
    m_window = m_input.window_at(m_position);
    return peek();
}

void Lexer::skip_while(bool (*is_skipped)(int byte)) {
    while (peek() != kNoByte && is_skipped(peek()))
        ++m_position;
}

void Lexer::skip_space_and_comments() {
    for (skip_while(is_pdf_space); peek() == '%'; skip_while(is_pdf_space))
        skip_while([](int byte) { return byte != '\r' && byte != '\n'; });
}

bool Lexer::skip_text(std::string_view text) {
    const int64_t start = m_position;
    if (std::all_of(text.begin(), text.end(), [&](char byte) { return get() == byte; }))
        return true;
    m_position = start;
    return false;
}

Token Lexer::readPDFToken() {
    skip_space_and_comments();
    Token token;
    token.span.begin = m_position;
    m_is_doubtful = false;
    token.kind = read_token_into(token.text);
    token.span.end = m_position;
    token.is_doubtful = m_is_doubtful;
    return token;
}

Token::Kind Lexer::read_token_into(std::string& text) {
    using Kind = Token::Kind;
    const int first = get();
    switch (first) {
        case kNoByte: return Kind::kEnd;
        case '[': return Kind::kOpenArray;
        case ']': return Kind::kCloseArray;
        case '(': return readLiteralStringBody(text) ? Kind::kString : Kind::kEnd;
        case '/': read_name(text); return Kind::kName;
        case '<':
            if (skip_text("<"))
                return Kind::kOpenDictionary;
            return readHexStringBody(text) ? Kind::kHexString : Kind::kEnd;
        default:
            if (first == '>' && skip_text(">"))
                return Kind::kCloseDictionary;
            text += static_cast<char>(first);
            if (kIsRegular[first])
                read_regular_characters(text);
            return Kind::kWord;
    }
}

void Lexer::read_regular_characters(std::string& text) {
    for (int byte = peek(); byte != kNoByte && kIsRegular[byte]; byte = peek()) {
        text += static_cast<char>(byte);
        ++m_position;
    }
}

void Lexer::read_name(std::string& text) {
    read_regular_characters(text);
    size_t size = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '#' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
            text[size++] = static_cast<char>(hex_value(text[i + 1]) << 4 | hex_value(text[i + 2]));
            // A name ends at a zero byte in some readers.
            m_is_doubtful |= text[size - 1] == '\0';
            i += 2;
        } else {
            // Some readers keep the "#", others drop it or take what follows as digits.
            m_is_doubtful |= text[i] == '#';
            text[size++] = text[i];
        }
    }
    text.resize(size);
    // Readers keep the first 127 bytes of a longer name, so that two long names may read as one.
    m_is_doubtful |= size > kLongestName;
}

bool Lexer::readLiteralStringBody(std::string& bytes) {
    int64_t depth = 1;
    for (int byte = get(); byte != kNoByte; byte = get()) {
        depth += (byte == '(') - (byte == ')');
        if (depth == 0)
            return true;
        if (byte == '\\') {
            read_escape(bytes);
        } else {
            // The format reads a raw line end in a string as a line feed; many readers keep a carriage return.
            m_is_doubtful |= byte == '\r';
            bytes += static_cast<char>(byte);
        }
    }
    return false;
}

void Lexer::read_escape(std::string& bytes) {
    constexpr std::string_view kLetters = "nrtbf";
    constexpr std::string_view kMeanings = "\n\r\t\b\f";

    int byte = get();
    // A backslash before a line end continues the line: before a line feed, a carriage return, or both in this order.
    if (byte == '\n')
        return;
    if (byte == '\r') {
        skip_text("\n");
        return;
    }
    if (is_octal(byte)) {
        byte -= '0';
        for (int digits = 1; digits < 3 && is_octal(peek()); ++digits)
            byte = byte * 8 + (get() - '0');
        // Readers differ on what is left of a code above 255.
        m_is_doubtful |= byte > 0xff;
    } else if (const size_t letter = kLetters.find(static_cast<char>(byte)); letter != std::string_view::npos) {
        byte = static_cast<unsigned char>(kMeanings[letter]);
    } else {
        // Readers differ on whether an undefined escape keeps its backslash.
        m_is_doubtful |= byte != '(' && byte != ')' && byte != '\\';
    }
    bytes += static_cast<char>(byte);
}

bool Lexer::readHexStringBody(std::string& bytes) {
    bool is_high_half = true;
    for (int byte = get(); byte != '>'; byte = get()) {
        if (byte == kNoByte)
            return false;
        const int value = hex_value(byte);
        if (value < 0) {
            // Readers skip such a byte, read it as a zero digit, or end the string there.
            m_is_doubtful |= !is_pdf_space(byte);
            continue;
        }
        if (is_high_half)
            bytes.push_back(static_cast<char>(value << 4));
        else
            bytes.back() = static_cast<char>(bytes.back() | value);
        is_high_half = !is_high_half;
    }
    return true;
}

}  // namespace pdfseal
