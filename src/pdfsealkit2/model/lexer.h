#pragma once

#include <optional>

#include "model/input_stream.h"

namespace pdfseal {

struct Token {
    enum class Kind {
        kEnd,   ///< of the input, also in the middle of a string
        kWord,  ///< a number or a keyword
        kName,
        kString,
        kHexString,
        kOpenArray,
        kCloseArray,
        kOpenDictionary,
        kCloseDictionary,
    };

    Kind kind = Kind::kEnd;
    std::string text;  ///< decoded, and without the slash or the brackets
    Span span;
    /// Spelt in a way that readers decode each in their own way: a stray byte in a hexadecimal string, an escape that
    /// the format does not define, a raw carriage return in a string, a broken #-escape in a name.
    bool is_doubtful = false;

    bool is_word(std::string_view word) const { return kind == Kind::kWord && text == word; }
    /// The value of a word that has only digits.
    std::optional<int64_t> as_count() const;
};

/// White space as viewers know it. To see a separator where they see none would let a changed key pass as unchanged.
constexpr bool is_pdf_space(int byte) {
    return byte == ' ' || byte == '\n' || byte == '\r' || byte == '\t' || byte == '\f' || byte == 0;
}

/// What may pad the end of a file.
constexpr bool is_padding(int byte) {
    return byte == 0 || (byte >= 7 && byte <= 13) || byte == ' ';
}

constexpr bool is_digit(int byte) {
    return byte >= '0' && byte <= '9';
}

/// A cursor over the input that cuts it into tokens. Comments count as white space.
class Lexer {
public:
    static constexpr int kNoByte = -1;

    Lexer(const CInputStream& input, int64_t position) : m_input(input), m_position(position) {}

    Token readPDFToken();
    void skip_space_and_comments();
    void skip_while(bool (*is_skipped)(int byte));
    /// Passes the text if it stands right here.
    bool skip_text(std::string_view text);

    int peek() {
        const auto index = static_cast<size_t>(m_position - m_window.begin);
        return index < m_window.bytes.size() ? static_cast<uint8_t>(m_window.bytes[index]) : peek_in_next_window();
    }
    int get() {
        const int byte = peek();
        m_position += byte == kNoByte ? 0 : 1;
        return byte;
    }

    int64_t position() const { return m_position; }
    void seek(int64_t position) { m_position = position; }

private:
    int peek_in_next_window();
    Token::Kind read_token_into(std::string& text);
    void read_regular_characters(std::string& text);
    void read_name(std::string& text);
    bool readLiteralStringBody(std::string& bytes);
    void read_escape(std::string& bytes);
    bool readHexStringBody(std::string& bytes);

    const CInputStream& m_input;
    int64_t m_position;
    CInputStream::Window m_window;
    bool m_is_doubtful = false;
};

}  // namespace pdfseal
