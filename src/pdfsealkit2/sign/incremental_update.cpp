#include "sign/incremental_update.h"

#include <algorithm>

#include "crypto/digest.h"
#include "error.h"
#include "model/bounds.h"
#include "platform/text.h"

namespace pdfseal {

Edit insert_at_start(const CObj& container, std::string text) {
    const int64_t at = container.span.begin + (container.is_array() ? 1 : 2);
    return {{at, at}, std::move(text)};
}

Edit insert_at_end(const CObj& dictionary, std::string text) {
    const int64_t at = dictionary.span.end - 2;
    return {{at, at}, std::move(text)};
}

std::vector<Edit> cut_entries(const CObj& dictionary, std::string_view key) {
    std::vector<Edit> edits;
    for (const CObj::Entry& entry : dictionary.find_all(key))
        edits.push_back({{entry.key_begin, entry.value.span.end}, ""});
    return edits;
}

void give_up(std::string_view reason, Where where) {
    refused(reason, where);
    throw PDFError{kGenerateFailed};
}

IncrementalUpdate::IncrementalUpdate(const Document& source)
    : m_source(source), m_survey(source), m_next_number(source.file_info().first_unused_number()) {}

CObjRef IncrementalUpdate::new_object() {
    // A reference that leads nowhere reads as null. Giving it an object would change the document.
    while (m_next_number <= limits::kObjectNumber) {
        const auto number = static_cast<uint32_t>(m_next_number++);
        if (m_survey.users_of(number, m_source.current()).empty())
            return {number, 0};
    }
    give_up("no object number is left");
}

bool IncrementalUpdate::is_shared(const IndirectObject& object) const {
    return m_survey.users_of(object.name.number, m_source.current()).size() > 1;
}

void IncrementalUpdate::begin_object(CObjRef name) {
    addXRefEntry(name);
    append(name.number, " ", name.generation, " obj\r\n");
}

void IncrementalUpdate::addXRefEntry(CObjRef name) {
    if (!m_written.try_emplace(name.number, Written{name.generation, position()}).second)
        give_up("one object has two roles in the document");
}

void IncrementalUpdate::write_stream(CObjRef name, std::string_view dictionary, std::string_view data) {
    const std::string stored = encryptForObject(data, name);
    write_object(name, dictionary, "/Length ", stored.size(), ">>stream\r\n", stored, "\r\nendstream");
}

std::string IncrementalUpdate::encryptForObject(std::string_view data, CObjRef owner) const {
    return m_source.security() ? m_source.security()->crypt_stream(owner, data) : std::string(data);
}

void IncrementalUpdate::rewrite(const IndirectObject& object, std::vector<Edit> edits) {
    if (object.ending != IndirectObject::Ending::kEndobj && object.ending != IndirectObject::Ending::kSloppy)
        give_up(joined("object ", object.name.number, " is damaged and cannot be rewritten"));
    write_object(object.name, edited(object.value.span, std::move(edits)));
}

std::string IncrementalUpdate::moved_items(const CObj& array, CObjRef to) const {
    std::string text;
    for (const CObj& item : array.items) {
        if (item.is_reference()) {
            append_piece(text, item.reference);
            continue;
        }
        std::vector<Edit> edits;
        if (m_source.security())
            encrypt_strings_anew(item, to, edits);
        text += " " + edited(item.span, std::move(edits)) + " ";
    }
    return text;
}

/// The key of a string depends on the object that holds it.
void IncrementalUpdate::encrypt_strings_anew(const CObj& value, CObjRef owner, std::vector<Edit>& edits) const {
    if (value.is_string())
        edits.push_back({value.span, "<" + to_hex(m_source.security()->crypt_string(owner, value.text)) + ">"});
    for (const CObj& item : value.items)
        encrypt_strings_anew(item, owner, edits);
    for (const CObj::Entry& entry : value.entries) {
        if (!is_stored_in_clear(value, entry.key))
            encrypt_strings_anew(entry.value, owner, edits);
    }
}

std::string IncrementalUpdate::edited(Span span, std::vector<Edit> edits) const {
    std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
        return std::tie(a.span.begin, a.span.end) < std::tie(b.span.begin, b.span.end);
    });
    std::string text;
    for (const Edit& edit : edits) {
        text += m_source.input().read({span.begin, edit.span.begin}) + edit.text;
        span.begin = edit.span.end;
    }
    return text + m_source.input().read(span);
}

void IncrementalUpdate::overwrite(int64_t offset, std::string_view text) {
    m_text.replace(static_cast<size_t>(offset - m_source.input().size()), text.size(), text);
}

void IncrementalUpdate::writeXRef() {
    const int64_t table_offset = position();
    write_table();
    write_trailer();
    append("\r\nstartxref\r\n", table_offset, "\r\n%%EOF\r\n");
    if (position() > limits::kFileSize)
        give_up("sig byte range3 exceeds max limit");
}

void IncrementalUpdate::write_table() {
    append("xref\r\n0 1\r\n0000000000 65535 f\r\n");
    for (auto next = m_written.cbegin(); next != m_written.cend();)
        writeXRefSubsection(next);
}

void IncrementalUpdate::writeXRefSubsection(std::map<uint32_t, Written>::const_iterator& next) {
    const uint32_t first = next->first;
    uint32_t count = 0;
    std::string lines;
    for (; next != m_written.end() && next->first == first + count; ++next, ++count)
        lines += platform::formatted("%010ld %05u n\r\n", next->second.offset, next->second.generation);
    append(first, " ", count, "\r\n", lines);
}

void IncrementalUpdate::write_trailer() {
    const Revision source = m_source.current();
    const auto repeat = [&](std::string_view key, std::string_view opening) {
        const CObj& value = source.trailer_value(key);
        if (value.is_reference())
            append(opening, value.reference);
        else if (value.is_dictionary())
            append(opening, m_source.input().read(value.span));
    };

    append("trailer\r\n<</Size ", m_written.rbegin()->first + 1);
    repeat("Root", "/Root ");
    repeat("Info", "/Info");
    repeat("Encrypt", "/Encrypt");
    if (const CObj& id = m_source.id()[0]; id.is_string()) {
        append("/ID [",
               id.kind == CObj::Kind::kHexString ? "<" + to_hex(id.text) + ">" : "(" + escapePDFString(id.text) + ")",
               "<", to_hex(crypto::digest(crypto::Hash::kMd5, getDateString())), ">]");
    }
    append("/Prev ", source.section().offset, ">>");
}

}  // namespace pdfseal
