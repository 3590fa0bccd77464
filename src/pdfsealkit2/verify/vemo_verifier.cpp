/*
 * Collects signature records from vendor annotations in two passes: first over the pages of the
 * present revision, then over the annotations that the revision walk found in others. Both passes
 * go through add_record, which filters by kind, object number and version before verifyAnnot fills
 * the record. The order of the passes matters, because SignatureNumbers takes the first signature
 * met under a number as the one that counts. For version 2, a later check compares the annotation
 * list stored in the signature with the one the pages hold now.
 */
#include "verify/vemo_verifier.h"

#include "log.h"
#include "model/annotations.h"
#include "model/vendor_names.h"

namespace pdfseal {
namespace {

/// Leaves the value as it is when the entry is absent. False for a name that is not known.
template <typename Value, size_t N>
bool read_name(const CObj& entry, const Spelling<Value> (&spellings)[N], Value& value) {
    for (const Spelling<Value>& spelling : spellings) {
        if (entry.is_name(spelling.name)) {
            value = spelling.value;
            return true;
        }
    }
    return entry.is_null();
}

}  // namespace

std::vector<PDFSigInfo> VendorVerifier::verify() {
    std::vector<PDFSigInfo> records;
    SignatureNumbers signatures;
    for (size_t index = 0; index < document().pages().size(); ++index) {
        for (const CObj& entry : document().pages()[index].annots) {
            // An entry without a target is skipped, since a record is tied to an object and its
            // number.
            if (const IndirectObject* annotation = document().current().target_of(entry))
                add_record(*annotation, static_cast<int>(index), signatures, records);
        }
    }
    // A signature that an earlier revision showed and the present one does not cannot stand.
    for (const RevisionWalk::Annotation& found : walk().annotations()) {
        if (found.revision == document().current().index())
            continue;
        // A number already met in the first pass gives null here, so a signature that is still
        // shown is not marked as dropped.
        if (PDFSigInfo* record = add_record(*found.annotation, found.page, signatures, records))
            record->is_dropped = true;
    }
    return records;
}

PDFSigInfo* VendorVerifier::add_record(const IndirectObject& object, int page_index, SignatureNumbers& signatures,
                                       std::vector<PDFSigInfo>& records) {
    // The kind is tested first so that other annotations never claim a number. The number counts
    // as met even if a later test fails, and an older signature under it is then not read either.
    if (kind_of_annotation(object.value) != AnnotKind::kVendorSignature || !signatures.first_meeting(object, records))
        return nullptr;
    const CObj& annotation = object.value;
    // Compared as a floating-point number, so 2.5 does not pass for 2.
    if (annotation["VEMOVer"].number != static_cast<double>(version())) {
        writeValue(LogTag::kWarn, "The sig version is not equal to current handler", "an.m_obj.ObjNo",
                   object.name.number);
        writeValue(LogTag::kWarn, "The sig version:", "(int)an.getSigVer()", annotation["VEMOVer"].as_int());
        return nullptr;
    }
    PDFSigInfo record = new_record(version(), object);
    record.note = annotation["SigNote"].as_bytes();
    record.extend_note = annotation["Extends"].as_bytes();
    if (!verifyAnnot(annotation, page_index, record))
        return nullptr;
    // The size before the insertion is the index that the new record gets: with three records
    // held, it is 3. Without this call first_meeting could not mark the record as broken later.
    signatures.recorded(object, records.size());
    // The pointer holds only until the vector grows again, so the caller has to use it at once.
    return &records.emplace_back(std::move(record));
}

const std::vector<std::vector<CObjRef>>& VendorVerifier::present_ordinary_annotations() const {
    // The lists are built aside and moved in whole, so an exception halfway leaves no partial
    // cache.
    if (m_ordinary_annotations.empty()) {
        std::vector<std::vector<CObjRef>> lists;
        for (const CPages& page : document().pages())
            lists.push_back(ordinary_annotations(document(), page));
        m_ordinary_annotations = std::move(lists);
    }
    return m_ordinary_annotations;
}

bool CPDFSigVemoVerify2::verifyAnnot(const CObj& annotation, int page_index, PDFSigInfo& record) {
    // An absent name keeps the default of the record. The format and the digest algorithm must be
    // set before complete(), which chooses by them whether to hash.
    if (!read_name(annotation["SigFmt"], kMsgFmtNames, record.iMsgFmt))
        return refused("错误的签名消息格式");
    if (!read_name(annotation["DigAlg"], kDigAlgNames, record.iDigAlg))
        return refused("wrong dig alg:", "s", "/" + annotation["DigAlg"].text);
    if (!read_name(annotation["SigAlg"], kSigAlgNames, record.iSigAlg))
        return refused("wrong sig alg:", "s", "/" + annotation["SigAlg"].text);
    const std::string_view certificate = annotation["Cert"].as_bytes();
    // A bare PKCS#1 value carries no certificate of its own, so the dictionary has to supply one.
    if (record.iMsgFmt == MSG_FMT_PKCS1 && certificate.empty())
        return refused("Empty cert for vemo p1 signature");

    record.time = annotation["SigTime"].as_bytes();
    record.original_length = annotation["FileLength"].as_int();
    // new_record leaves -1 when the dictionary names no page; a page that it does name takes
    // precedence over the one where the annotation was found.
    if (record.page == -1)
        record.page = page_index;
    const CObj& value = annotation["SigValue"];
    // The value goes in twice: as an object, whose place in the file must match the gap in the
    // range, and as bytes for the value block. A range that is refused there still leaves a
    // record.
    complete(record, {annotation["SigRange"], value, certificate}, value.as_bytes());
    return true;
}

bool CPDFSigVemoVerify2::accepts_present_annotations(const PDFSigInfo& record) const {
    const std::vector<CObj>& recorded = record.object->value["SigRecords"].items;
    const std::vector<std::vector<CObjRef>>& present = present_ordinary_annotations();
    if (recorded.size() != present.size())
        return refused("Sig records is not same as page size");

    for (size_t page = 0; page < present.size(); ++page) {
        const std::vector<CObj>& numbers = recorded[page].items;
        // Each annotation is stored as object number and generation: 12 0 and 15 0 on one page
        // make the four numbers 12, 0, 15, 0. The order counts, so the same two annotations
        // swapped are refused as well.
        if (numbers.size() != 2 * present[page].size())
            return refused("Sig record is not same as annot group size");
        for (size_t i = 0; i < present[page].size(); ++i) {
            if (numbers[2 * i].number != present[page][i].number ||
                numbers[2 * i + 1].number != present[page][i].generation)
                return refused("Annot of doc changed!");
        }
    }
    return true;
}

}  // namespace pdfseal
