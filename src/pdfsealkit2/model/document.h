#pragma once

#include <array>
#include <deque>
#include <unordered_map>

#include "PdfSealKit2.h"
#include "model/file_info.h"
#include "model/security.h"

namespace pdfseal {

class Document;

/// A document as it was when one of its cross-reference sections was the newest. A view: nothing is copied.
class Revision {
public:
    Revision(const Document& document, size_t index) : m_document(document), m_index(index) {}

    size_t index() const { return m_index; }
    const Document& document() const { return m_document; }
    const XRefSection& section() const;
    const CObj& trailer_value(std::string_view key) const;

    /// These give null when there is no such object in this revision.
    const XRefEntry* entry(uint32_t number) const;
    const IndirectObject* object(CObjRef name) const;
    const IndirectObject* target_of(const CObj& value) const;

    /// What a reference leads to, or any other value itself.
    const CObj& resolve(const CObj& value) const;
    const CObj& catalog() const { return resolve(trailer_value("Root")); }

    /// Where the data of a stream ends, provided that "endstream" stands where its /Length says.
    std::optional<int64_t> end_of_data(const IndirectObject& stream) const;

private:
    const Document& m_document;
    size_t m_index;
};

/// Objects of a revision looked at in passing. Those loaded already are taken as they are; the others are read without
/// decrypting and dropped with this object, so that the lists which each revision holds anew do not all stay in memory.
class Glance {
public:
    explicit Glance(const Revision& revision) : m_revision(revision) {}
    Glance(const Glance&) = delete;
    Glance& operator=(const Glance&) = delete;

    const Revision& revision() const { return m_revision; }
    const IndirectObject* target_of(const CObj& value);
    const CObj& resolve(const CObj& value);

private:
    Revision m_revision;
    /// Null for what does not stand where its entry says.
    std::unordered_map<const XRefEntry*, const IndirectObject*> m_read;
    std::deque<IndirectObject> m_objects;
};

/// One page.
struct CPages {
    const IndirectObject* object = nullptr;
    /// Its own or the inherited one, from 0 to 359.
    int rotation = 0;
    /// The entries of /Annots.
    std::span<const CObj> annots;
};

/// A parsed PDF. Objects are read when they are first asked for, and stay where they are from then on.
class Document {
public:
    /// Throws PDFError with the reason why the bytes are no document that can be signed or verified in `formats`.
    Document(std::unique_ptr<CInputStream> input, SIG_FMT formats, std::string_view password);
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    const CInputStream& input() const { return *m_input; }
    const CFileInfo& file_info() const { return m_fileInfo; }
    /// Null when the document is not encrypted.
    const CEncrypt* security() const { return m_security ? &*m_security : nullptr; }
    /// The two strings of /ID, or two nulls.
    const std::array<CObj, 2>& id() const { return m_id; }

    Revision current() const { return {*this, m_fileInfo.sections().size() - 1}; }
    const std::vector<CPages>& pages() const { return m_Pages; }
    /// -1 when the object is no page.
    int page_index(uint32_t object_number) const;
    /// The first page that lists the object among its annotations; -1 when none does.
    int page_of_annotation(uint32_t object_number) const;

    /// The object that the entry points at, with its strings decrypted. Null when that object does not stand there.
    const IndirectObject* load(const XRefEntry& entry) const;
    /// Whichever object stands where the entry points, under whatever number, if it has been loaded already.
    const IndirectObject* loaded(const XRefEntry& entry) const;
    /// Whichever object stands there, for a single look: it is neither decrypted nor kept.
    std::optional<IndirectObject> read_once(const XRefEntry& entry) const;
    /// Counts towards the limit on reading, and throws PDFError 105 beyond it.
    void note_bytes_parsed(int64_t count) const;

    /// Until it is called again with null, notes each object that is loaded for the first time. For work that keeps
    /// no pointer to what it loads once it is done, such as judging one update.
    void note_loads(std::vector<const XRefEntry*>* into) const { m_noted_loads = into; }
    /// Drops objects that were noted. Nothing may point at them any longer: they are read again if asked for.
    void forget(std::span<const XRefEntry* const> entries) const;

private:
    void read_id();
    void open_encryption(SIG_FMT formats, std::string_view password);
    void parsePageTree();
    /// The entries of the page's /Annots, which is an array or leads to one. Throws PDFError 105 for anything else.
    std::span<const CObj> readAnnots(const IndirectObject& page) const;
    void add_page(const IndirectObject& page, int rotation);

    std::unique_ptr<CInputStream> m_input;
    CFileInfo m_fileInfo;
    std::array<CObj, 2> m_id;
    std::optional<CEncrypt> m_security;
    std::vector<CPages> m_Pages;
    std::unordered_map<uint32_t, int> m_page_indices;
    std::unordered_map<uint32_t, int> m_annotation_pages;
    size_t m_annotCount = 0;

    mutable std::unordered_map<const XRefEntry*, std::optional<IndirectObject>> m_objects;
    mutable std::vector<const XRefEntry*>* m_noted_loads = nullptr;
    mutable int64_t m_bytes_parsed = 0;
};

}  // namespace pdfseal
