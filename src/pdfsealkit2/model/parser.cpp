/*
 * Turns tokens into values, and values into indirect objects or single dictionaries. The parser
 * collects the values of each container in a flat list, and only when the container ends are they
 * paired into entries. An "R" is folded into the two integers before it as soon as it is met. The
 * token that ends the object is kept as shared state, which unwinds all open containers at once
 * and then decides how the object is classified. Damage, excessive size and doubtful spelling are
 * noted in flags while reading goes on, and are judged at the end.
 */
#include "model/parser.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "model/bounds.h"

namespace pdfseal {
namespace {

using Kind = CObj::Kind;
using Ending = IndirectObject::Ending;

/// Viewers cut longer numbers short, each in its own way.
constexpr size_t kLongestNumber = 30;
/// The largest integer that the format promises every reader can hold.
constexpr double kLargestInteger = 2147483647;

// Besides the proper endings, these words show that something else has begun, so an object without
// "endobj" does not swallow the rest of the file.
bool ends_object(const Token& token) {
    return token.kind == Token::Kind::kEnd || token.is_word("endobj") || token.is_word("stream") ||
           token.is_word("obj") || token.is_word("xref") || token.is_word("startxref");
}

std::optional<double> parse_number(std::string_view word) {
    if (word.size() > kLongestNumber)
        return std::nullopt;
    const bool is_negative = word.starts_with('-');
    if (is_negative || word.starts_with('+'))
        word.remove_prefix(1);
    // std::from_chars would also take a second minus sign, "inf" or "nan", so the first character
    // after the sign must be a digit or a point.
    if (word.empty() || !(is_digit(word.front()) || word.front() == '.'))
        return std::nullopt;
    double value = 0;
    const char* const end = word.data() + word.size();
    const std::from_chars_result result = std::from_chars(word.data(), end, value, std::chars_format::fixed);
    // The whole word must be used up: "1.2.3" stops at its second point and "1e5" at the "e", so
    // neither is a number.
    if (result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return is_negative ? -value : value;
}

CObj simple_value(Token&& token) {
    CObj value{.span = token.span};
    if (token.kind == Token::Kind::kWord) {
        if (const std::optional<double> number = parse_number(token.text)) {
            // The point decides, not the value: "4." is a real and "4" an integer.
            value.kind = token.text.find('.') == std::string::npos ? Kind::kInteger : Kind::kReal;
            value.number = *number;
            return value;
        }
        if (token.text == "null")
            return value;
    }
    switch (token.kind) {
        case Token::Kind::kName: value.kind = Kind::kName; break;
        case Token::Kind::kString: value.kind = Kind::kString; break;
        case Token::Kind::kHexString: value.kind = Kind::kHexString; break;
        // A closing bracket that lands here becomes a word with empty text, which note_doubts()
        // then reports.
        default: value.kind = Kind::kWord;
    }
    value.text = std::move(token.text);
    return value;
}

// Pairs a flat list of values into sorted entries. A value where a key should be gets an empty
// key, and pairing resumes with the next value: "/B 3 7 /A 1" gives the stray 7, then A with 1 and
// B with 3. A name at the very end has no value and is a stray as well.
std::vector<CObj::Entry> paired(std::vector<CObj>&& values) {
    std::vector<CObj::Entry> entries;
    entries.reserve(values.size() / 2);
    for (size_t i = 0; i < values.size(); ++i) {
        CObj& key = values[i];
        if (key.kind == Kind::kName && i + 1 < values.size())
            entries.push_back({std::move(key.text), key.span.begin, std::move(values[++i])});
        else
            entries.push_back({"", key.span.begin, std::move(key)});
    }
    // The position breaks ties between equal keys, since std::sort does not keep their order. The
    // last entry of a key is then the last in the file, which lookup relies on.
    std::sort(entries.begin(), entries.end(), [](const CObj::Entry& a, const CObj::Entry& b) {
        return std::tie(a.key, a.key_begin) < std::tie(b.key, b.key_begin);
    });
    return entries;
}

/// Reads the values of one object.
class Parser {
public:
    explicit Parser(Lexer& lexer) : m_lexer(lexer) {}

    // Reads up to the token that ends the object. It moves the references out, so a parser serves
    // for one object. Of several values only the first is kept, but all of them count towards the
    // ending.
    IndirectObject read_body() {
        std::vector<CObj> values = read_values(Token::Kind::kEnd, 0);
        IndirectObject object{.ending = ending_after(values.size()), .references = std::move(m_references)};
        object.is_doubtful = m_is_doubtful || (object.ending != Ending::kEndobj && object.ending != Ending::kStream);
        if (!values.empty())
            object.value = std::move(values.front());
        if (object.ending == Ending::kStream) {
            // Passes a carriage return, a line feed, or both in this order, so that the lexer
            // stands on the first byte of the stream's data.
            m_lexer.skip_text("\r");
            m_lexer.skip_text("\n");
        }
        return object;
    }

    CObj read_container(const Token& opening, int depth) {
        const bool is_array = opening.kind == Token::Kind::kOpenArray;
        std::vector<CObj> values =
            read_values(is_array ? Token::Kind::kCloseArray : Token::Kind::kCloseDictionary, depth + 1);
        // A set stop token means that the object ended before this container's own bracket came.
        // Every container around it sees the same token and ends too.
        m_is_broken |= m_stop.has_value();
        CObj container{.kind = is_array ? Kind::kArray : Kind::kDictionary,
                       .span = {opening.span.begin, m_lexer.position()}};
        if (is_array) {
            container.items = std::move(values);
        } else {
            container.entries = paired(std::move(values));
            m_is_doubtful |= container.has_doubtful_keys();
        }
        return container;
    }

    bool is_whole() const { return !m_is_broken && !m_is_too_large; }

private:
    // Collects values until the closing token, which is consumed, or until the object ends. With
    // kEnd as the closing token only the second can happen, because ends_object() is asked first,
    // so m_stop is set when read_body() goes on.
    std::vector<CObj> read_values(Token::Kind closing, int depth) {
        std::vector<CObj> values;
        while (!m_stop) {
            Token token = m_lexer.readPDFToken();
            // The count runs over all tokens of the object, brackets and nested values included.
            // Once a limit is passed, m_stop is set, so no later token can clear the flag again.
            m_is_too_large = depth > limits::kNesting || ++m_token_count > limits::kValuesInObject;
            if (m_is_too_large || ends_object(token))
                m_stop = std::move(token);
            else if (token.kind == closing)
                break;
            else
                add_value(values, std::move(token), depth);
        }
        return values;
    }

    /// Words other than these are no values, and readers make of them what they will: "1.2.3", "--5", "nul", ")".
    /// Readers that keep a number, or the whole part of a real, in an integer wrap it beyond that integer's range.
    void note_doubts(const CObj& value) {
        m_is_doubtful |= (value.kind == Kind::kWord && value.text != "true" && value.text != "false") ||
                         (value.is_number() && std::abs(value.number) > kLargestInteger);
    }

    void add_value(std::vector<CObj>& values, Token&& token, int depth) {
        switch (token.kind) {
            case Token::Kind::kOpenArray:
                // In a dictionary the value before the bracket is the key, so only arrays under
                // these two names are tried as bytes.
                if (!values.empty() && (values.back().is_name("Extends") || values.back().is_name("SigNote"))) {
                    if (std::optional<CObj> bytes = read_byte_list(token))
                        return values.push_back(std::move(*bytes));
                }
                [[fallthrough]];
            case Token::Kind::kOpenDictionary: return values.push_back(read_container(token, depth));
            case Token::Kind::kCloseArray:
            // The matching bracket never gets here, so inside a container this is one of the wrong
            // kind. At the top level it is only a stray value.
            case Token::Kind::kCloseDictionary: m_is_broken |= depth > 0; [[fallthrough]];
            default:
                // An "R" without two fitting integers before it is kept as a word, and so makes
                // the object doubtful.
                if (!token.is_word("R") || !fold_into_reference(values, token)) {
                    m_is_doubtful |= token.is_doubtful;
                    values.push_back(simple_value(std::move(token)));
                    note_doubts(values.back());
                }
        }
    }

    /// An "R" turns the two integers before it into a reference.
    bool fold_into_reference(std::vector<CObj>& values, const Token& r) {
        // The bounds are checked on the double, before the casts to unsigned types.
        const auto is_within = [](const CObj& value, uint32_t highest) {
            return value.is_integer() && value.number >= 0 && value.number <= highest;
        };
        if (values.size() < 2)
            return false;
        CObj& first = values[values.size() - 2];
        if (!is_within(first, limits::kObjectNumber) || !is_within(values.back(), limits::kGeneration))
            return false;
        const CObjRef reference{static_cast<uint32_t>(first.number), static_cast<uint32_t>(values.back().number)};
        // The reference takes the place of the first integer and spans all three tokens: in "[5 12
        // 0 R]" the values 5, 12, 0 become 5 and a reference to 12 0.
        first = {.kind = Kind::kReference, .span = {first.span.begin, r.span.end}, .reference = reference};
        values.pop_back();
        m_references.push_back(reference.number);
        return true;
    }

    // Reads an array of numbers straight into a string, without a CObj for each and without
    // counting them against the limit on values. Anything else in it, the end of input included,
    // rewinds the lexer to just after the bracket, so that the caller can read it as an ordinary
    // array.
    std::optional<CObj> read_byte_list(const Token& opening) {
        CObj list{.kind = Kind::kByteList};
        for (Token token = m_lexer.readPDFToken(); token.kind != Token::Kind::kCloseArray;
             token = m_lexer.readPDFToken()) {
            const std::optional<double> byte =
                token.kind == Token::Kind::kWord ? parse_number(token.text) : std::nullopt;
            if (!byte || *byte < INT32_MIN || *byte > UINT32_MAX) {
                m_lexer.seek(opening.span.end);
                return std::nullopt;
            }
            // Only the low eight bits are kept, so a signed and an unsigned spelling give the same
            // byte: -1 and 255 both become 0xFF.
            list.text += static_cast<char>(static_cast<int64_t>(*byte));
        }
        list.span = {opening.span.begin, m_lexer.position()};
        return list;
    }

    Ending ending_after(size_t value_count) const {
        // Size comes first, because giving up inside a container marks it as broken too.
        if (m_is_too_large)
            return Ending::kTooLarge;
        if (m_is_broken || value_count == 0)
            return Ending::kBroken;
        if (m_stop->is_word("stream"))
            return value_count == 1 ? Ending::kStream : Ending::kBroken;
        // When "endobj" is missing, the numbers of the next header are read as values: "5 13 0
        // obj" holds three and is sloppy.
        return value_count == 1 && m_stop->is_word("endobj") ? Ending::kEndobj : Ending::kSloppy;
    }

    Lexer& m_lexer;
    std::vector<uint32_t> m_references;
    size_t m_token_count = 0;
    /// The token at which the object ended. It closes everything that is still open.
    std::optional<Token> m_stop;
    bool m_is_broken = false;
    bool m_is_too_large = false;
    bool m_is_doubtful = false;
};

/// "12 0 obj": the name of the object that starts here, if one does.
std::optional<CObjRef> readObjHeader(Lexer& lexer) {
    const std::optional<int64_t> number = lexer.readPDFToken().as_count();
    if (!number || *number > limits::kObjectNumber)
        return std::nullopt;
    const std::optional<int64_t> generation = lexer.readPDFToken().as_count();
    lexer.skip_space_and_comments();
    // "obj" is matched as text and not as a token, so a value may follow it directly, as in "12 0
    // obj5".
    if (!generation || *generation > limits::kGeneration || !lexer.skip_text("obj"))
        return std::nullopt;
    return CObjRef{static_cast<uint32_t>(*number), static_cast<uint32_t>(*generation)};
}

}  // namespace

// Without a header the result is empty, and the lexer stays wherever the attempt ended; a caller
// that wants to try something else there must seek back.
std::optional<IndirectObject> read_indirect_object(Lexer& lexer) {
    lexer.skip_space_and_comments();
    const int64_t begin = lexer.position();
    const std::optional<CObjRef> name = readObjHeader(lexer);
    if (!name)
        return std::nullopt;

    IndirectObject object = Parser(lexer).read_body();
    object.name = *name;
    object.span = {begin, lexer.position()};
    return object;
}

std::optional<CObj> read_dictionary(Lexer& lexer) {
    const Token opening = lexer.readPDFToken();
    if (opening.kind != Token::Kind::kOpenDictionary)
        return std::nullopt;
    Parser parser(lexer);
    CObj dictionary = parser.read_container(opening, 0);
    // A dictionary that breaks off or exceeds a limit is dropped as a whole, so a caller does not
    // get part of one.
    return parser.is_whole() ? std::optional(std::move(dictionary)) : std::nullopt;
}

}  // namespace pdfseal
