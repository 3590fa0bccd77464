/*
 * Sorts annotations by their part in signing, and reads the page list and the form fields of one
 * revision. Whatever is listed by revision is looked up from that revision's catalog. Page objects
 * come back as pointers into the document's cache, so they hold until the document forgets them;
 * fields come back as copies.
 */
#include "model/annotations.h"

#include <unordered_set>

#include "log.h"
#include "model/bounds.h"
#include "model/pdf_text.h"

namespace pdfseal {

AnnotKind kind_of_annotation(const CObj& annotation) {
    const CObj& subtype = annotation["Subtype"];
    if (subtype.is_name("VEMO:Annot") && (annotation.has("SigValue") || annotation.has("VEMOSIG")))
        return AnnotKind::kVendorSignature;
    if (subtype.is_name("VEMO:Inform"))
        return AnnotKind::kInformation;
    // A signature field without /Subtype counts as a widget too, while a /Widget of another field
    // type stays ordinary.
    if ((subtype.is_name("Widget") || subtype.is_null()) && annotation["FT"].is_name("Sig"))
        return AnnotKind::kSignatureWidget;
    return AnnotKind::kOrdinary;
}

std::vector<CObjRef> ordinary_annotations(const Document& document, const CPages& page) {
    std::vector<CObjRef> references;
    for (const CObj& entry : page.annots) {
        // Dictionaries written directly into /Annots are left out, as they have no reference to
        // list.
        if (entry.is_reference() && kind_of_annotation(document.current().resolve(entry)) == AnnotKind::kOrdinary)
            references.push_back(entry.reference);
    }
    return references;
}

std::vector<const IndirectObject*> page_objects(const Revision& revision) {
    std::vector<const IndirectObject*> pages;
    std::vector<const CObj*> pending{&revision.catalog()["Pages"]};
    std::unordered_set<const IndirectObject*> seen;
    while (!pending.empty() && seen.size() <= limits::kObjectNumber) {
        const IndirectObject* node = revision.target_of(*pending.back());
        pending.pop_back();
        // A node that is missing, seen before or of no known type hides none of the pages after it.
        if (!node || !seen.insert(node).second)
            continue;
        const CObj& type = revision.resolve(node->value["Type"]);
        if (type.is_name("Page")) {
            pages.push_back(node);
            continue;
        }
        if (!type.is_name("Pages"))
            continue;
        const std::vector<CObj>& kids = revision.resolve(node->value["Kids"]).items;
        // Pushed in reverse because the last one is popped first: for /Kids [A B], B goes in
        // before A, and A comes out first.
        for (auto kid = kids.rbegin(); kid != kids.rend(); ++kid)
            pending.push_back(&*kid);
    }
    return pages;
}

std::vector<CObj> readFields(const Revision& revision) {
    // Each revision of a form that is signed again and again holds a longer list: none of them is kept.
    Glance glance(revision);
    // The result is a copy, so it outlives the glance and the objects read through it.
    return readFields(glance);
}

std::vector<CObj> readFields(Glance& glance) {
    const PDFSigTraceScope trace("CAcroForm::readFields");
    const CObj& form = glance.resolve(glance.resolve(glance.revision().trailer_value("Root"))["AcroForm"]);
    return glance.resolve(form["Fields"]).items;
}

std::string field_name(const CObj& field) {
    return text_to_utf16be(field["T"].as_bytes());
}

}  // namespace pdfseal
