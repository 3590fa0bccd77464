/*
 * Searches every revision for signatures that have no record yet and adds a failing one for each
 * field or annotation that holds such a signature. The constructor of SignatureSearch does all the
 * work: it notes the object numbers of the existing records, then goes from the newest revision to
 * the oldest, through the form's fields and then the pages' annotations. Both paths end in add,
 * which skips numbers already noted, so an object found in several revisions is reported once, as
 * its newest find.
 */
#include "verify/unread_signatures.h"

#include <set>

#include "log.h"
#include "model/annotations.h"
#include "model/bounds.h"

namespace pdfseal {
namespace {

// A dictionary with only /Type /Sig is no signature, but one with /Contents and /ByteRange is,
// even without a type.
bool is_signature_value(const CObj& value) {
    return value.is_dictionary() &&
           ((value["Type"].is_name("Sig") && (value.has("Contents") || value.has("ByteRange"))) ||
            (value.has("Contents") && value.has("ByteRange")));
}

/// Looks through what the form and the pages of every revision show.
class SignatureSearch {
public:
    SignatureSearch(const Document& document, const RevisionWalk& walk, SIG_FMT formats,
                    std::vector<PDFSigInfo>& records)
        : m_document(document), m_formats(formats), m_records(records) {
        // This loop must be over before the search starts, since add appends to the same vector.
        for (const PDFSigInfo& record : records) {
            if (!record.object)
                continue;
            m_read.insert(record.object->name.number);
            if (const CObj& value = record.object->value["V"]; value.is_reference())
                m_read.insert(value.reference.number);
        }
        // Revision by revision, the newest first: its form, then its pages.
        auto field = walk.fields().begin();
        // Both iterators only move forward, so the walk must list its finds newest revision first;
        // a find out of that order would stop the iterator and hide those after it.
        auto annotation = walk.annotations().begin();
        // The test comes before the decrement, so an unsigned index ends cleanly at 0: with a
        // current index of 2 the body runs for 2, 1 and 0.
        for (size_t index = document.current().index() + 1; index-- > 0;) {
            const Revision revision(document, index);
            // An object that leads to other objects may lead to others in each revision.
            m_looked_at.clear();
            for (; field != walk.fields().end() && field->revision == index; ++field)
                look_at_field(revision, field->field, -1, 0);
            for (; annotation != walk.annotations().end() && annotation->revision == index; ++annotation)
                look_at_annotation(revision, *annotation->annotation, annotation->page);
        }
    }

private:
    void look_at_annotation(const Revision& revision, const IndirectObject& annotation, int page) {
        const CObj& value = annotation.value;
        if (value["Subtype"].is_name("VEMO:Annot") &&
            (value.has("SigValue") || value.has("VEMOSIG") || value.has("VEMOVer"))) {
            // One of a known version is of that version's format; any other, of either.
            const double version = value["VEMOVer"].number;
            const auto is_version = [&](SIG_FMT format) { return version == static_cast<double>(format); };
            const SIG_FMT format = is_version(SIG_FMT_VEMO1)   ? SIG_FMT_VEMO1
                                   : is_version(SIG_FMT_VEMO2) ? SIG_FMT_VEMO2
                                                               : SIG_FMT(SIG_FMT_VEMO1 | SIG_FMT_VEMO2);
            // The mask drops formats that the caller did not ask for. An unknown version stands
            // for both: it is recorded as SIG_FMT_VEMO2 if that was asked for, and otherwise as
            // SIG_FMT_VEMO1.
            if (m_formats & format)
                add(annotation, m_formats & format & SIG_FMT_VEMO2 ? SIG_FMT_VEMO2 : SIG_FMT_VEMO1, page);
            return;
        }
        // An annotation with neither a type nor a value of its own is judged by its parent, which
        // may hold both.
        const bool is_kid = !value.has("FT") && !value.has("V") && value["Parent"].is_reference();
        look_at_field(revision, is_kid ? revision.target_of(value["Parent"]) : &annotation, page, 0);
    }

    void look_at_field(const Revision& revision, const IndirectObject* field, int page, int depth) {
        // The set ends loops among /Kids, and the depth limit bounds the recursion on long chains.
        if (!field || depth > limits::kNesting || !m_looked_at.insert(field).second)
            return;
        const CObj& value = field->value;
        const CObj& signature = revision.resolve(value["V"]);
        // In a field of type /Sig any value that is not null counts, even one of an unknown kind.
        // Under another type the value must look like a signature.
        if (((value["FT"].is_name("Sig") && !signature.is_null()) || is_signature_value(signature)) &&
            (m_formats & SIG_FMT_STD))
            add(*field, SIG_FMT_STD, page);
        for (const CObj& kid : revision.resolve(value["Kids"]).items)
            look_at_field(revision, revision.target_of(kid), page, depth + 1);
    }

    void add(const IndirectObject& object, SIG_FMT format, int page) {
        const CObj& value = object.value["V"];
        if (m_read.contains(object.name.number) || (value.is_reference() && m_read.contains(value.reference.number)))
            return;
        m_read.insert(object.name.number);
        refused("The sig cannot be read, so it cannot stand!", "ObjNo", object.name.number);
        // The state is not set, so it keeps its default of kStateBroken, which makes the record a
        // failing one.
        m_records.push_back({.format = format, .page = page == -1 ? page_of(object) : page, .object = &object});
    }

    /// The page that the annotation names, or else the one that lists it.
    int page_of(const IndirectObject& object) const {
        const CObj& page = object.value["P"];
        return page.is_reference() ? m_document.page_index(page.reference.number)
                                   : m_document.page_of_annotation(object.name.number);
    }

    const Document& m_document;
    const SIG_FMT m_formats;
    std::vector<PDFSigInfo>& m_records;
    /// The numbers of the fields, annotations and signature values that have records.
    std::set<uint32_t> m_read;
    /// The fields looked at in the revision being looked through.
    std::set<const IndirectObject*> m_looked_at;
};

}  // namespace

// Call this after the verifiers have filled `records`, or signatures that they can read are
// reported as unread.
void add_unread_signatures(const Document& document, const RevisionWalk& walk, SIG_FMT formats,
                           std::vector<PDFSigInfo>& records) {
    SignatureSearch(document, walk, formats, records);
}

}  // namespace pdfseal
