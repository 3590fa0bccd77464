/*
 * Finds the cross-reference tables of a file and answers which entry or trailer value holds in a
 * revision. From the end mark it goes back to the last "startxref" and follows /Prev from there,
 * newest section first; the list is then reversed and indexed for the lookups. A section with
 * damaged entries or trailer is kept with what was read of it and marked irregular, while an
 * offset that leads to no table ends in an exception.
 */
#include "model/file_info.h"

#include <algorithm>
#include <array>
#include <set>

#include "error.h"
#include "model/bounds.h"
#include "model/parser.h"

namespace pdfseal {
namespace {

constexpr int64_t kLowestXRefOffset = 10;
constexpr size_t kEntrySize = 20;

int byte_at(Lexer& lexer, int64_t position) {
    lexer.seek(position);
    return lexer.peek();
}

std::optional<int64_t> parse_digits(std::string_view digits) {
    return Token{Token::Kind::kWord, std::string(digits)}.as_count();
}

// An entry has fixed columns: in "0000000015 00000 n" plus two bytes of line end, columns 0 to 9
// give offset 15, 11 to 15 generation 0, and 17 the sign.
bool parseXrefEntry(std::string_view line, uint32_t number, XRefSection& section) {
    const std::optional<int64_t> offset = parse_digits(line.substr(0, 10));
    if (!offset)
        return refused("解析xref的obj pos错误！");
    const std::optional<int64_t> generation = parse_digits(line.substr(11, 5));
    if (!generation)
        return refused("解析xref的obj gen错误！");
    if (line[17] != 'n' && line[17] != 'f')
        return refused("解析xref的obj sign错误！");
    section.entries.push_back({{number, static_cast<uint32_t>(*generation)}, *offset, line[17] == 'n'});
    // Wrong separators do not stop the reading; they just mark the section.
    section.is_regular &= line[10] == ' ' && line[16] == ' ' && is_pdf_space(line[18]) && is_pdf_space(line[19]);
    return true;
}

bool readXrefEntries(Lexer& lexer, int64_t first, int64_t count, XRefSection& section) {
    lexer.skip_while(is_pdf_space);
    // Checked before the loop, so that the object numbers stay in range: first 8388607 with count
    // 1 gives 8388608 and passes, count 2 does not.
    if (lexer.peek() == Lexer::kNoByte || first + count > int64_t{limits::kObjectNumber} + 1)
        return refused("解析xref错误！");
    for (int64_t i = 0; i < count; ++i) {
        // Entries are cut by length, not by line: with lines of 19 bytes the second entry would
        // start one byte late.
        std::array<char, kEntrySize> line{};
        for (char& character : line) {
            const int byte = lexer.get();
            if (byte <= 0)
                return refused("xref每一行要求20字节1", "i", i);
            character = static_cast<char>(byte);
        }
        if (!parseXrefEntry({line.data(), line.size()}, static_cast<uint32_t>(first + i), section))
            return false;
    }
    return true;
}

/// Reads the subsections that follow "xref", up to "trailer".
bool ReadCrt(Lexer& lexer, XRefSection& section) {
    const PDFSigTraceScope trace("CFileInfo::ReadCrt");
    for (Token token = lexer.readPDFToken(); !token.is_word("trailer"); token = lexer.readPDFToken()) {
        const std::optional<int64_t> first = token.as_count();
        const std::optional<int64_t> count = lexer.readPDFToken().as_count();
        if (!first || !count || !readXrefEntries(lexer, *first, *count, section))
            return false;
    }
    return true;
}

/// Reads the dictionary after "trailer". Throws PDFError 106 when it names a cross-reference stream too.
bool readTrailer(Lexer& lexer, XRefSection& section) {
    std::optional<CObj> trailer = read_dictionary(lexer);
    if (!trailer)
        return false;
    if (trailer->has("XRefStm"))
        throwPDFError(kCompressed);
    section.trailer = std::move(*trailer);
    return true;
}

XRefSection read_section(const CInputStream& input, int64_t offset) {
    Lexer lexer(input, offset);
    const Token keyword = lexer.readPDFToken();
    if (keyword.kind == Token::Kind::kEnd && offset >= input.size())
        throwPDFError(kParseFailed);
    if (!keyword.is_word("xref"))
        throwPDFError(kNoXRefTable);

    XRefSection section{.offset = offset};
    // When the entries fail, the trailer is not read and stays null. It then has no /Prev, so the
    // chain ends with this section, but the entries read so far remain.
    if (!ReadCrt(lexer, section) || !readTrailer(lexer, section))
        section.is_regular = false;
    section.span = {keyword.span.begin, lexer.position()};
    return section;
}

}  // namespace

int64_t end_of_ignored_tail(const CInputStream& input, int64_t eof, int64_t end) {
    // Comments that name what a reader looks for at the end, or while it repairs a file, are not passed over.
    constexpr std::string_view kWordsReadersLookFor[] = {"xref", "trailer", "obj", "stream"};
    // Cut at 960 bytes, so with a longer tail the result stays below `end`.
    const std::string tail = input.read({eof, std::min(end, eof + kLongestTail)});
    size_t at = 0;
    bool in_comment = true;  // the rest of the line of "%%EOF"
    while (at < tail.size()) {
        const char byte = tail[at];
        if (byte == '\r' || byte == '\n') {
            in_comment = false;
            ++at;
        } else if (in_comment || byte == '%') {
            const size_t line_end = std::min(tail.find_first_of("\r\n", at), tail.size());
            const std::string_view comment = std::string_view(tail).substr(at, line_end - at);
            // The break leaves the position at the start of the comment, so nothing of it is
            // passed over. "xref" also catches "startxref", and "obj" catches "endobj".
            if (std::any_of(std::begin(kWordsReadersLookFor), std::end(kWordsReadersLookFor),
                            [&](std::string_view word) { return comment.find(word) != std::string_view::npos; }))
                break;
            at = line_end;
        } else if (is_padding(static_cast<uint8_t>(byte))) {
            ++at;
        } else {
            break;
        }
    }
    return eof + static_cast<int64_t>(at);
}

std::optional<int64_t> endsWithEOF(const CInputStream& input, int64_t size) {
    constexpr std::string_view kMark = "%%EOF";
    Lexer lexer(input, 0);
    while (size > 0 && is_padding(byte_at(lexer, size - 1)))
        --size;
    const int64_t window_begin = std::max<int64_t>(0, size - kLongestTail);
    const std::string window = input.read({window_begin, size});
    // The first mark that only an ignored tail follows: later marks lie in that tail.
    for (size_t mark = window.find(kMark); mark != std::string::npos; mark = window.find(kMark, mark + 1)) {
        const int64_t eof = window_begin + static_cast<int64_t>(mark + kMark.size());
        // With "%%EOF" on two lines in a row the first is taken, as the second is a comment in its
        // tail. After an update the older mark is followed by objects, so the search goes on to
        // the next.
        if (end_of_ignored_tail(input, eof, size) == size)
            return eof;
    }
    return std::nullopt;
}

std::optional<int64_t> findStartXRef(const CInputStream& input, int64_t end) {
    const PDFSigTraceScope trace("CFileInfo::findStartXRefStart");
    Lexer lexer(input, 0);
    for (int64_t at = end - 1; at > 0; --at) {
        // The word has to follow padding; the loop stops at 1 so that there is a byte before it to
        // look at.
        if (byte_at(lexer, at) != 's' || !is_padding(byte_at(lexer, at - 1)))
            continue;
        // The test above left the lexer one byte back.
        lexer.seek(at);
        if (lexer.skip_text("startxref") && is_padding(lexer.peek())) {
            const Token value = lexer.readPDFToken();
            // The last "startxref" decides: if its number is malformed or runs past `end`, no
            // earlier one is tried.
            return value.span.end <= end ? value.as_count() : std::nullopt;
        }
    }
    return std::nullopt;
}

CFileInfo::CFileInfo(const CInputStream& input, int64_t eof) {
    const PDFSigTraceScope trace("CFileInfo::Read");
    std::optional<int64_t> offset = findStartXRef(input, eof);
    if (!offset || *offset < kLowestXRefOffset) {
        refused("Cannot find xref!");
        return;
    }

    std::set<int64_t> seen;
    int64_t bytes_read = 0;
    while (offset) {
        // A second visit to an offset means that /Prev loops, and the chain would never end.
        if (!seen.insert(*offset).second || seen.size() > limits::kRevisions ||
            bytes_read > limits::parsed_bytes(input.size()))
            throwPDFError(kNoXRefTable);
        const XRefSection& section = m_sections.emplace_back(read_section(input, *offset));
        bytes_read += section.span.end - *offset;
        const CObj& previous = section.trailer["Prev"];
        offset = previous.is_null() ? std::nullopt : std::optional<int64_t>(previous.as_int());
    }
    // Has to come before the indexing, which stores positions in this order and pointers to the
    // entries.
    std::reverse(m_sections.begin(), m_sections.end());
    index_entries();
}

void CFileInfo::index_entries() {
    for (size_t revision = m_sections.size(); revision-- > 0;) {
        for (XRefEntry& entry : m_sections[revision].entries) {
            entry.revision = revision;
            m_index.push_back(&entry);
        }
    }
    // Entries went in newest first and the sort is stable, so for object 7 in revisions 0 and 2
    // the entry of 2 stands before that of 0. The search in find relies on this.
    std::stable_sort(m_index.begin(), m_index.end(),
                     [](const XRefEntry* a, const XRefEntry* b) { return a->name.number < b->name.number; });

    // Viewers disagree on which of two entries in one section counts.
    for (size_t i = 1; i < m_index.size(); ++i) {
        if (m_index[i]->name.number == m_index[i - 1]->name.number && m_index[i]->revision == m_index[i - 1]->revision)
            m_sections[m_index[i]->revision].is_regular = false;
    }
}

const XRefEntry* CFileInfo::find(uint32_t number, size_t revision) const {
    // Skips lower numbers and newer revisions. With object 7 in revisions 3 and 1, a search as of
    // revision 2 passes 3 and lands on 1.
    const auto found = std::partition_point(m_index.begin(), m_index.end(), [&](const XRefEntry* entry) {
        return entry->name.number < number || (entry->name.number == number && entry->revision > revision);
    });
    // A free entry hides older ones in use, so an object deleted by an update does not come back.
    return found != m_index.end() && (*found)->name.number == number && (*found)->in_use ? *found : nullptr;
}

const CObj& CFileInfo::trailer_value(std::string_view key, size_t revision) const {
    // Runs from `revision` down to 0; a key set to null counts as missing and falls back to an
    // older trailer.
    for (size_t i = revision + 1; i-- > 0;) {
        if (const CObj& value = m_sections[i].trailer[key]; !value.is_null())
            return value;
    }
    return CObj::null();
}

int64_t CFileInfo::first_unused_number() const {
    // Free entries count too. With 12 as the highest number listed, the start is 13, and a /Size
    // of 20 in one of the trailers raises it to 20.
    int64_t number = m_index.empty() ? 1 : int64_t{m_index.back()->name.number} + 1;
    for (const XRefSection& section : m_sections)
        number = std::max<int64_t>(number, section.trailer["Size"].as_int());
    return number;
}

}  // namespace pdfseal
