#pragma once

#include <map>

#include "log.h"
#include "model/object_survey.h"
#include "model/pdf_text.h"

namespace pdfseal {

/// Replaces a span of the source by a text. An empty span makes it an insertion.
struct Edit {
    Span span;
    std::string text;
};

/// Inserts the text right after the bracket that opens an array or a dictionary.
Edit insert_at_start(const CObj& container, std::string text);
/// Inserts the text right before the bracket that closes a dictionary.
Edit insert_at_end(const CObj& dictionary, std::string text);
/// Cuts every entry with that key out of the dictionary.
std::vector<Edit> cut_entries(const CObj& dictionary, std::string_view key);

/// Logs the reason and throws PDFError 303.
[[noreturn]] void give_up(std::string_view reason, Where where = {});

/// The text that is appended to a document: new objects, rewritten ones, and the table that lists them.
/// It starts with a line break, and all its offsets count from the start of the source.
class IncrementalUpdate {
public:
    explicit IncrementalUpdate(const Document& source);

    /// A number that nothing in the source has, or even refers to.
    CObjRef new_object();
    /// Whether the source refers to the object more than once, so that a change would show in several places.
    bool is_shared(const IndirectObject& object) const;

    void begin_object(CObjRef name);
    template <typename... Pieces>
    void append(const Pieces&... pieces) {
        (append_piece(m_text, pieces), ...);
    }
    void end_object() { append("\r\nendobj\r\n"); }

    template <typename... Pieces>
    void write_object(CObjRef name, const Pieces&... pieces) {
        begin_object(name);
        append(pieces...);
        end_object();
    }
    /// `dictionary` is left open for /Length. The data is encrypted if the source is.
    void write_stream(CObjRef name, std::string_view dictionary, std::string_view data);

    /// Writes an object of the source again, as it stands there but for the edits.
    void rewrite(const IndirectObject& object, std::vector<Edit> edits);
    /// The items of an array of the source as they must read when they move from one object to another.
    std::string moved_items(const CObj& array, CObjRef to) const;

    /// Ends the update with the cross-reference section and the trailer.
    void writeXRef();

    /// The file offset of the next byte.
    int64_t position() const { return m_source.input().size() + static_cast<int64_t>(m_text.size()); }
    void overwrite(int64_t offset, std::string_view text);
    std::string_view text() const { return m_text; }

private:
    struct Written {
        uint32_t generation;
        int64_t offset;
    };

    /// The data of a stream as the source's encryption stores it in that object.
    std::string encryptForObject(std::string_view data, CObjRef owner) const;
    /// Notes where the object starts. Each number may be written once.
    void addXRefEntry(CObjRef name);
    std::string edited(Span span, std::vector<Edit> edits) const;
    void encrypt_strings_anew(const CObj& value, CObjRef owner, std::vector<Edit>& edits) const;
    void write_table();
    /// Lists the objects from `next` on whose numbers follow one another, and leaves `next` after them.
    void writeXRefSubsection(std::map<uint32_t, Written>::const_iterator& next);
    void write_trailer();

    const Document& m_source;
    ObjectSurvey m_survey;
    int64_t m_next_number;
    std::map<uint32_t, Written> m_written;
    std::string m_text = "\r\n";
};

}  // namespace pdfseal
