/*
 * Opens a PDF and serves its objects as a chosen revision sees them. Construction checks the size,
 * the header and the end mark, reads the cross-reference sections, then the file ID, the
 * encryption and the page tree. Lookups go from a revision to its cross-reference entry and on to
 * a cache in the document, which parses on first use. A glance reads past that cache and keeps its
 * objects to itself, but both count towards one limit on parsed bytes.
 */
#include "model/document.h"

#include <unordered_set>

#include "error.h"
#include "model/bounds.h"
#include "model/parser.h"

namespace pdfseal {
namespace {

/// The traced name of a parse step, which tells a file from memory.
std::string_view step_of(const CInputStream& input, std::string_view of_file, std::string_view of_memory) {
    return dynamic_cast<const CInputFileStream*>(&input) ? of_file : of_memory;
}

void parseFileHeader(const CInputStream& input) {
    constexpr int64_t kLongestFirstLine = 31;
    const PDFSigTraceScope trace(
        step_of(input, "CInputFileStream::parseFileHeader", "CInputMemStream::parseFileHeader"));
    // Only the first line counts, and at most 31 bytes of it. Other bytes may precede the mark on
    // that line, but a file that starts with a newline fails, since its first line is empty.
    const std::string start = input.read({0, std::min(kLongestFirstLine, input.size())});
    const std::string line = start.substr(0, start.find('\n'));
    if (line.find("%PDF-") == std::string::npos) {
        refused("PDF文件头非法", "str", line);
        throwPDFError(kBadHeader);
    }
}

CFileInfo parseFileTrailer(const CInputStream& input) {
    const PDFSigTraceScope trace(
        step_of(input, "CInputFileStream::parseFileTrailer", "CInputMemStream::parseFileTrailer"));
    const std::optional<int64_t> eof = endsWithEOF(input, input.size());
    if (!eof) {
        refused("not find %%EOF at the end of the file!");
        throwPDFError(kBadTrailer);
    }
    return {input, *eof};
}

CFileInfo read_frame(const CInputStream& input) {
    if (input.size() > limits::kFileSize)
        throwPDFError(kBadPdfLength);
    parseFileHeader(input);
    return parseFileTrailer(input);
}

int index_in(const std::unordered_map<uint32_t, int>& indices, uint32_t object_number) {
    const auto found = indices.find(object_number);
    return found == indices.end() ? -1 : found->second;
}

}  // namespace

const XRefSection& Revision::section() const {
    return m_document.file_info().sections()[m_index];
}

const CObj& Revision::trailer_value(std::string_view key) const {
    return m_document.file_info().trailer_value(key, m_index);
}

const XRefEntry* Revision::entry(uint32_t number) const {
    return m_document.file_info().find(number, m_index);
}

const IndirectObject* Revision::object(CObjRef name) const {
    const XRefEntry* found = entry(name.number);
    // The generation has to match as well: 5 1 R finds nothing when the entry in force is 5 0.
    return found && found->name == name ? m_document.load(*found) : nullptr;
}

const IndirectObject* Revision::target_of(const CObj& value) const {
    return value.is_reference() ? object(value.reference) : nullptr;
}

// Follows one step only: if the object found is itself a reference, that reference is returned.
// The result refers to the argument, a loaded object or the shared null, so it must not be used
// after they are gone.
const CObj& Revision::resolve(const CObj& value) const {
    if (!value.is_reference())
        return value;
    const IndirectObject* target = object(value.reference);
    return target ? target->value : CObj::null();
}

std::optional<int64_t> Revision::end_of_data(const IndirectObject& stream) const {
    const CObj& length = resolve(stream.value["Length"]);
    if (stream.ending != IndirectObject::Ending::kStream || !length.is_integer() || length.as_int(-1) < 0)
        return std::nullopt;
    // For a stream the span ends where the data begins. With data from 1000 and a /Length of 50
    // the end is 1050; space before "endstream" is skipped for the check but not added to the
    // result.
    const int64_t end = stream.span.end + length.as_int();
    Lexer lexer(m_document.input(), end);
    lexer.skip_while(is_pdf_space);
    m_document.note_bytes_parsed(lexer.position() - end);
    return lexer.skip_text("endstream") ? std::optional(end) : std::nullopt;
}

const IndirectObject* Glance::target_of(const CObj& value) {
    const XRefEntry* entry = value.is_reference() ? m_revision.entry(value.reference.number) : nullptr;
    if (!entry || entry->name != value.reference)
        return nullptr;
    if (const IndirectObject* loaded = m_revision.document().loaded(*entry))
        return loaded->name == entry->name ? loaded : nullptr;
    // The null goes in first, so a failed read is remembered and not tried again.
    const auto [found, is_new] = m_read.try_emplace(entry, nullptr);
    if (is_new) {
        std::optional<IndirectObject> read = m_revision.document().read_once(*entry);
        // A deque keeps its elements in place as it grows at the end, so pointers given out
        // earlier stay good.
        if (read && read->name == entry->name)
            found->second = &m_objects.emplace_back(std::move(*read));
    }
    return found->second;
}

const CObj& Glance::resolve(const CObj& value) {
    if (!value.is_reference())
        return value;
    const IndirectObject* target = target_of(value);
    return target ? target->value : CObj::null();
}

// The input is declared before the file info, so it is ready when the frame is read from it. The
// ID comes before the encryption, which needs its first string, and the encryption before the
// pages, whose strings would otherwise be cached undecrypted.
Document::Document(std::unique_ptr<CInputStream> input, SIG_FMT formats, std::string_view password)
    : m_input(std::move(input)), m_fileInfo(read_frame(*m_input)) {
    if (m_fileInfo.sections().empty())
        throwPDFError(kBadPageTree);
    read_id();
    open_encryption(formats, password);
    parsePageTree();
}

int Document::page_index(uint32_t object_number) const {
    return index_in(m_page_indices, object_number);
}

int Document::page_of_annotation(uint32_t object_number) const {
    return index_in(m_annotation_pages, object_number);
}

const IndirectObject* Document::load(const XRefEntry& entry) const {
    auto found = m_objects.find(&entry);
    if (found == m_objects.end()) {
        std::optional<IndirectObject> object = read_once(entry);
        // The encryption is not yet set while its own dictionary is loaded, which therefore stays
        // as it stands in the file. An object under a wrong name is not decrypted either.
        if (object && object->name == entry.name && m_security)
            m_security->decrypt_strings(*object);
        // Failures and misnamed objects are stored too, so they are not parsed again on each
        // request. The map does not move its elements when it grows, so returned pointers survive
        // later loads.
        found = m_objects.emplace(&entry, std::move(object)).first;
        if (m_noted_loads)
            m_noted_loads->push_back(&entry);
    }
    const std::optional<IndirectObject>& object = found->second;
    return object && object->name == entry.name ? &*object : nullptr;
}

const IndirectObject* Document::loaded(const XRefEntry& entry) const {
    const auto found = m_objects.find(&entry);
    return found != m_objects.end() && found->second ? &*found->second : nullptr;
}

std::optional<IndirectObject> Document::read_once(const XRefEntry& entry) const {
    if (entry.offset == 0)
        return std::nullopt;
    Lexer lexer(*m_input, entry.offset);
    std::optional<IndirectObject> object = read_indirect_object(lexer);
    // Counted even when parsing failed, or damaged entries could be read over and over at no cost.
    note_bytes_parsed(lexer.position() - entry.offset);
    return object;
}

void Document::forget(std::span<const XRefEntry* const> entries) const {
    for (const XRefEntry* entry : entries)
        m_objects.erase(entry);
}

void Document::note_bytes_parsed(int64_t count) const {
    m_bytes_parsed += count;
    // For a file of 1,000,000 bytes the limit is 16 * 1,000,000 + 1,048,576 = 17,048,576 bytes.
    if (m_bytes_parsed > limits::parsed_bytes(m_input->size()))
        throwPDFError(kDamaged);
}

void Document::read_id() {
    const CObj& entry = current().trailer_value("ID");
    if (entry.is_null())
        return;
    const std::vector<CObj>& parts = current().resolve(entry).items;
    if (parts.size() < 2 || !parts[0].is_string() || !parts[1].is_string())
        throwPDFError(kNoXRefTable);
    m_id = {parts[0], parts[1]};
}

/// Runs before anything else is loaded: what it loads is not encrypted, and everything else is.
void Document::open_encryption(SIG_FMT formats, std::string_view password) {
    const CObj& entry = current().trailer_value("Encrypt");
    if (entry.is_null())
        return;
    if (formats == SIG_FMT_STD)
        throwPDFError(kUnsupportedEncryption);
    m_security = CEncrypt::authenticateHandler(current().resolve(entry), m_id[0].text, password);
    if (!m_security)
        throwPDFError(kEncrypted);
}

// Walks the tree depth first with its own stack, so a deep tree cannot exhaust the call stack.
// Unlike page_objects, it rejects a tree that lists a node twice.
void Document::parsePageTree() {
    struct Node {
        const CObj* reference;
        int rotation;
    };

    const PDFSigTraceScope trace(
        step_of(*m_input, "CInputFileStream::parsePageTree", "CInputMemStream::parsePageTree"));
    const Revision revision = current();
    std::vector<Node> pending{{&revision.catalog()["Pages"], 0}};
    std::unordered_set<const CObj*> seen;
    // Values are told apart by address, which works because loaded objects stay in place.
    const auto meet = [&](const CObj& value) {
        if (!seen.insert(&value).second)
            throwPDFError(kBadPageTree);
    };

    while (!pending.empty()) {
        const Node node = pending.back();
        pending.pop_back();
        const IndirectObject* object = revision.target_of(*node.reference);
        if (!object)
            continue;
        meet(object->value);

        const CObj& type = revision.resolve(object->value["Type"]);
        // A page under a node with /Rotate 90 gets 90, unless it has an integer /Rotate of its
        // own, even 0.
        const int rotation = revision.resolve(object->value["Rotate"]).as_int(node.rotation);
        if (type.is_name("Page")) {
            add_page(*object, rotation);
        } else if (type.is_name("Pages")) {
            const CObj& kids = revision.resolve(object->value["Kids"]);
            // Nodes without /Kids may resolve to the same shared null, which would look like a
            // repeat.
            if (!kids.items.empty())
                meet(kids);
            for (auto kid = kids.items.rbegin(); kid != kids.items.rend(); ++kid)
                pending.push_back({&*kid, rotation});
        } else if (!type.is_null()) {
            refused("page's type is empty");
            throwPDFError(kBadPageTree);
        }
    }
    if (m_Pages.empty())
        throwPDFError(kBadPageTree);
}

std::span<const CObj> Document::readAnnots(const IndirectObject& page) const {
    const CObj& entry = page.value["Annots"];
    if (!(entry.is_null() || entry.is_reference() || entry.is_array()))
        throwPDFError(kDamaged);
    return current().resolve(entry).items;
}

void Document::add_page(const IndirectObject& page, int rotation) {
    const std::span<const CObj> annots = readAnnots(page);
    m_annotCount += annots.size();
    if (m_annotCount > limits::kAnnotations)
        throwPDFError(kDamaged);

    const auto index = static_cast<int>(m_Pages.size());
    m_page_indices[page.name.number] = index;
    for (const CObj& annotation : annots) {
        // An annotation listed by several pages keeps the first, as try_emplace leaves an existing
        // entry alone.
        if (annotation.is_reference())
            m_annotation_pages.try_emplace(annotation.reference.number, index);
    }
    // The remainder keeps its sign: -90 stays -90, and adding 360 gives 270. For 450 it is 90,
    // then 450, then 90 again.
    m_Pages.push_back({&page, (rotation % 360 + 360) % 360, annots});
}

}  // namespace pdfseal
