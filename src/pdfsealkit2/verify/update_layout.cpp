#include "verify/update_layout.h"

#include <algorithm>

#include "log.h"
#include "model/lexer.h"

namespace pdfseal {
namespace {

bool is_same_place(const XRefEntry* a, const XRefEntry* b) {
    return a && b ? a->name == b->name && a->offset == b->offset : a == b;
}

/// The text before an "obj" without the two numbers that would make it an object's header; nothing if it has none.
std::optional<std::string_view> without_object_name(std::string_view text) {
    const auto drop_while = [&](bool (*is_dropped)(int)) {
        const size_t size = text.size();
        while (!text.empty() && is_dropped(text.back()))
            text.remove_suffix(1);
        return text.size() < size;
    };
    drop_while(is_pdf_space);
    const bool has_name = drop_while(is_digit) && drop_while(is_pdf_space) && drop_while(is_digit);
    drop_while([](int byte) { return byte == ' ' || byte == '\t'; });
    return has_name ? std::optional(text) : std::nullopt;
}

enum class Place { kAtLineStart, kAnywhere };

/// A viewer that repairs a file collects whatever looks like "12 0 obj", also inside strings, comments and streams,
/// and takes the last that it finds for each number.
bool hides_an_object(const Document& document, Span span, Place place) {
    document.note_bytes_parsed(span.size());
    const std::string bytes = document.input().read(span);
    for (size_t at = bytes.find("obj"); at != std::string::npos; at = bytes.find("obj", at + 1)) {
        const std::optional<std::string_view> before = without_object_name(std::string_view(bytes).substr(0, at));
        if (before && (place == Place::kAnywhere || before->ends_with('\n') || before->ends_with('\r')))
            return true;
    }
    return false;
}

/// Some viewers drop the entries from /Size on, others grow the table to take them in.
bool lists_only_numbers_below_size(const XRefSection& section) {
    const int64_t size = section.trailer["Size"].as_int();
    return std::all_of(section.entries.begin(), section.entries.end(),
                       [&](const XRefEntry& entry) { return int64_t{entry.name.number} < size; });
}

/// Reads a table, its trailer and its "startxref" exactly as the format lays them out: "xref" on a line of its own,
/// each subsection's header line followed directly by its entries of 20 bytes, "trailer" and a dictionary whose keys
/// are names, "startxref" with the offset of the "x" of "xref", and "%%EOF". No comment and no blank line anywhere.
/// A viewer that meets anything else repairs the file its own way, and may find objects that no table lists.
class StrictSection {
public:
    StrictSection(const CInputStream& input, int64_t offset) : m_lexer(input, offset) {}

    bool pass_table() {
        if (!m_lexer.skip_text("xref") || !pass_line_end())
            return false;
        do {
            if (!pass_subsection())
                return false;
        } while (is_digit(m_lexer.peek()));
        return m_lexer.skip_text("trailer");
    }

    bool pass_trailer() {
        int depth = 0;
        do {
            if (!pass_space())
                return false;
            const Token token = m_lexer.readPDFToken();
            if (token.kind == Token::Kind::kEnd || token.is_doubtful ||
                (depth == 0 && token.kind != Token::Kind::kOpenDictionary))
                return false;
            depth += (token.kind == Token::Kind::kOpenDictionary || token.kind == Token::Kind::kOpenArray) -
                     (token.kind == Token::Kind::kCloseDictionary || token.kind == Token::Kind::kCloseArray);
        } while (depth > 0);
        return true;
    }

    bool pass_end(int64_t table_offset) {
        if (!pass_space() || !m_lexer.skip_text("startxref") || !pass_space())
            return false;
        const Token offset = m_lexer.readPDFToken();
        if (offset.as_count() != table_offset)
            return false;
        m_lexer.skip_while(is_pdf_space);
        return m_lexer.skip_text("%%EOF");
    }

    int64_t position() const { return m_lexer.position(); }

private:
    bool pass_line_end() { return m_lexer.skip_text("\r\n") || m_lexer.skip_text("\r") || m_lexer.skip_text("\n"); }

    /// White space, but neither a comment nor the end of the input.
    bool pass_space() {
        m_lexer.skip_while(is_pdf_space);
        return m_lexer.peek() != '%' && m_lexer.peek() != Lexer::kNoByte;
    }

    /// Digits, not too many to add up.
    std::optional<int64_t> read_number() {
        constexpr int kLongestNumber = 18;
        int64_t value = 0;
        int digits = 0;
        for (; digits < kLongestNumber && is_digit(m_lexer.peek()); ++digits)
            value = value * 10 + (m_lexer.get() - '0');
        return digits > 0 && !is_digit(m_lexer.peek()) ? std::optional(value) : std::nullopt;
    }

    bool pass_subsection() {
        const std::optional<int64_t> first = read_number();
        const std::optional<int64_t> count = first && m_lexer.skip_text(" ") ? read_number() : std::nullopt;
        if (!count)
            return false;
        m_lexer.skip_while([](int byte) { return byte == ' '; });
        if (!pass_line_end())
            return false;
        for (int64_t i = 0; i < *count; ++i) {
            if (!pass_entry())
                return false;
        }
        return true;
    }

    /// Ten digits, a blank, five digits, a blank, "n" or "f", and an end of line of two bytes.
    bool pass_entry() {
        const auto pass_digits = [&](int count) {
            for (int i = 0; i < count; ++i) {
                if (!is_digit(m_lexer.get()))
                    return false;
            }
            return true;
        };
        return pass_digits(10) && m_lexer.skip_text(" ") && pass_digits(5) && m_lexer.skip_text(" ") &&
               (m_lexer.skip_text("n") || m_lexer.skip_text("f")) &&
               (m_lexer.skip_text(" \r") || m_lexer.skip_text(" \n") || m_lexer.skip_text("\r\n"));
    }

    Lexer m_lexer;
};

/// Walks over the parts of an update, in the order in which they must stand.
class LayoutWalk {
public:
    LayoutWalk(const Document& document, const Revision& revision, int64_t begin)
        : m_document(document), m_revision(revision), m_lexer(document.input(), begin) {}

    bool pass_object(const XRefEntry& entry) {
        const IndirectObject* object = m_document.load(entry);
        if (!object || object->is_doubtful || !arrives_at(object->span.begin) || entry.offset < m_gap_begin ||
            hides_an_object(m_document, {object->value.span.begin, object->span.end}, Place::kAtLineStart))
            return false;
        m_lexer.seek(object->span.end);
        if (object->ending == IndirectObject::Ending::kEndobj)
            return true;

        const std::optional<int64_t> data_end = m_revision.end_of_data(*object);
        if (!data_end || hides_an_object(m_document, {object->span.end, *data_end}, Place::kAnywhere))
            return false;
        m_lexer.seek(*data_end);
        return pass_word("endstream") && pass_word("endobj");
    }

    bool pass_section() {
        const XRefSection& section = m_revision.section();
        if (!section.is_regular || section.trailer.has_doubtful_keys() || !arrives_at(section.span.begin) ||
            section.offset != section.span.begin || hides_an_object(m_document, section.span, Place::kAtLineStart) ||
            !lists_only_numbers_below_size(section))
            return false;
        StrictSection strict(m_document.input(), section.offset);
        if (!strict.pass_table() || !strict.pass_trailer() || strict.position() != section.span.end ||
            !strict.pass_end(section.offset))
            return false;
        m_lexer.seek(strict.position());
        return true;
    }

    int64_t position() const { return m_lexer.position(); }

private:
    /// Between the parts there may be white space, and comments such as the name of the program that wrote them.
    bool pass_gap() {
        m_gap_begin = m_lexer.position();
        m_lexer.skip_space_and_comments();
        return !hides_an_object(m_document, {m_gap_begin, m_lexer.position()}, Place::kAnywhere);
    }

    bool arrives_at(int64_t position) { return pass_gap() && m_lexer.position() == position; }
    bool pass_word(std::string_view word) { return pass_gap() && m_lexer.readPDFToken().is_word(word); }

    const Document& m_document;
    const Revision& m_revision;
    Lexer m_lexer;
    int64_t m_gap_begin = 0;
};

}  // namespace

std::vector<Change> collectUpdatedObjects(const Revision& before, const Revision& after) {
    std::vector<Change> changes;
    for (const XRefEntry& entry : after.section().entries) {
        const uint32_t number = entry.name.number;
        if (const Change change{number, before.entry(number), after.entry(number)};
            !is_same_place(change.before, change.after))
            changes.push_back(change);
    }
    return changes;
}

std::optional<int64_t> checked_update_end(const Document& document, const Revision& revision,
                                          const std::vector<Change>& changes, int64_t begin) {
    std::vector<const XRefEntry*> written;
    for (const Change& change : changes) {
        if (change.after)
            written.push_back(change.after);
    }
    std::sort(written.begin(), written.end(),
              [](const XRefEntry* a, const XRefEntry* b) { return a->offset < b->offset; });

    LayoutWalk walk(document, revision, begin);
    if (std::all_of(written.begin(), written.end(), [&](const XRefEntry* entry) { return walk.pass_object(*entry); }) &&
        walk.pass_section())
        return walk.position();
    refused("The update after the sig is not what its xref describes!", "offset", walk.position());
    return std::nullopt;
}

int64_t skip_padding(const CInputStream& input, int64_t position) {
    Lexer lexer(input, position);
    lexer.skip_while(is_padding);
    return lexer.position();
}

}  // namespace pdfseal
