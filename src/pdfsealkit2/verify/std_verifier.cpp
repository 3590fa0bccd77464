/*
 * Collects the standard signatures of a document as records, first from the fields of its
 * revisions and then from widgets that no field lists. Both passes share one SignatureNumbers,
 * which is asked about each signature before a record is built, so that one signature does not
 * yield several records. buildSigInfo turns a field and its signature dictionary into a record and
 * hands the byte range, contents and certificate to complete. The second pass marks its records as
 * broken whatever was read.
 */
#include "verify/std_verifier.h"

#include "log.h"
#include "model/annotations.h"
#include "model/pdf_text.h"

namespace pdfseal {
namespace {

bool is_absent_or(const CObj& value, std::string_view name) {
    return value.is_null() || value.is_name(name);
}

// A missing /SubFilter counts as PKCS#1. Any other unknown name gives nothing, and buildSigInfo
// then makes no record.
std::optional<MSG_FMT> message_format(const CObj& sub_filter) {
    if (is_absent_or(sub_filter, "adbe.x509.rsa_sha1"))
        return MSG_FMT_PKCS1;
    if (sub_filter.is_name("adbe.pkcs7.detached") || sub_filter.is_name("adbe.pkcs7.sha1"))
        return MSG_FMT_PKCS7;
    return std::nullopt;
}

/// The content of the DER octet string that the bytes start with, or else the bytes as they are.
std::string_view unwrapped(std::string_view der) {
    constexpr uint8_t kLongForm = 0x80;
    if (der.size() < 2 || der[0] != '\x04')
        return der;
    size_t length = static_cast<uint8_t>(der[1]);
    std::string_view rest = der.substr(2);
    if (length >= kLongForm) {
        // The low bits of a long-form length say how many length bytes follow. For 04 82 01 00
        // that is 0x82 - 0x80 = 2 bytes, which give 1 << 8 | 0 = 256 bytes of content.
        const size_t count = length - kLongForm;
        if (count > 2 || count > rest.size())
            return der;
        length = 0;
        for (const char byte : rest.substr(0, count))
            length = length << 8 | static_cast<uint8_t>(byte);
        rest.remove_prefix(count);
    }
    // Bytes after the octet string, such as the padding of /Contents, are cut off. A length that
    // runs past the end means that this is no complete octet string, so nothing is stripped.
    return length <= rest.size() ? rest.substr(0, length) : der;
}

}  // namespace

std::vector<PDFSigInfo> CPDFSigStdVerify::verify() {
    const PDFSigTraceScope trace("CPDFFields::Read");
    std::vector<PDFSigInfo> records;
    SignatureNumbers signatures;
    // The newest revision first, so that a signature is read as the document shows it now.
    const size_t newest = document().current().index();
    for (const RevisionWalk::Field& found : walk().fields()) {
        const IndirectObject& field = *found.field;
        if (!is_absent_or(field.value["FT"], "Sig") || !is_absent_or(field.value["Subtype"], "Widget"))
            continue;
        // The value is looked up in the revision where the field was found, as a later one may
        // have given the same number to another object.
        const IndirectObject* signature = Revision(document(), found.revision).target_of(field.value["V"]);
        if (!signature || !signatures.first_meeting(*signature, records))
            continue;
        if (std::optional<PDFSigInfo> record = buildSigInfo(field, signature->value)) {
            record->is_dropped = found.revision != newest;
            // This must come before push_back: the size is then the index that the new record is
            // about to get.
            signatures.recorded(*signature, records.size());
            records.push_back(std::move(*record));
        }
    }
    add_unlisted_widgets(signatures, records);
    return records;
}

/// A signed widget on a page that no field lists: its signature cannot stand, as the form no longer holds it.
void CPDFSigStdVerify::add_unlisted_widgets(SignatureNumbers& signatures, std::vector<PDFSigInfo>& records) {
    const Revision current = document().current();
    for (const CPages& page : document().pages()) {
        for (const CObj& entry : page.annots) {
            const IndirectObject* widget = current.target_of(entry);
            if (!widget || !widget->value["Subtype"].is_name("Widget"))
                continue;
            const IndirectObject* parent = current.target_of(widget->value["Parent"]);
            // A widget without /FT is taken as a mere kid, and its parent holds the type and the
            // value. Only one level up is looked at.
            const IndirectObject* field = widget->value.has("FT") || !parent ? widget : parent;
            const IndirectObject* signature = current.target_of(field->value["V"]);
            if (!field->value["FT"].is_name("Sig") || !signature || !signatures.first_meeting(*signature, records))
                continue;
            refused("The signed widget is in no field!", "ObjNo", widget->name.number);
            // A signature that cannot be read still gets a bare record here, so that the widget
            // does not go unreported.
            PDFSigInfo record = buildSigInfo(*field, signature->value).value_or(new_record(SIG_FMT_STD, *field));
            record.state = PDFValidator::kStateBroken;
            records.push_back(std::move(record));
        }
    }
}

std::optional<PDFSigInfo> CPDFSigStdVerify::buildSigInfo(const IndirectObject& field, const CObj& signature) {
    const std::optional<MSG_FMT> format = message_format(signature["SubFilter"]);
    if (!format || !is_absent_or(signature["Type"], "Sig")) {
        refused("Wrong std sig msg format");
        return std::nullopt;
    }
    // /Cert may be a chain, with the signer first.
    const CObj& chain = signature["Cert"];
    const std::string_view certificate = (chain.items.empty() ? chain : chain.items.front()).as_bytes();
    // A PKCS#1 value is a bare signature, so the certificate must come from /Cert. A PKCS#7
    // message can carry its own, and an empty /Cert is accepted for it.
    if (format == MSG_FMT_PKCS1 && certificate.empty()) {
        refused("Empty cert for std p1 signature");
        return std::nullopt;
    }

    PDFSigInfo record = new_record(SIG_FMT_STD, field);
    record.iMsgFmt = *format;
    record.time = signature["M"].as_bytes();
    record.extend_note = signature["Extends"].as_bytes();
    record.location = text_to_utf16be(signature["Location"].as_bytes());
    record.reason = text_to_utf16be(signature["Reason"].as_bytes());
    record.contact = text_to_utf16be(signature["ContactInfo"].as_bytes());
    record.title = field_name(field.value);
    record.original_length = signature["FileLength"].as_int();
    if (record.page == -1)
        record.page = page_of(field);

    const CObj& contents = signature["Contents"];
    complete(record, {signature["ByteRange"], contents, certificate},
             format == MSG_FMT_PKCS1 ? unwrapped(contents.as_bytes()) : contents.as_bytes());
    return record;
}

// Trusts a /P reference first, and only without one searches the pages for the annotation.
int CPDFSigStdVerify::page_of(const IndirectObject& field) const {
    const CObj& page = field.value["P"];
    return page.is_reference() ? document().page_index(page.reference.number)
                               : document().page_of_annotation(field.name.number);
}

}  // namespace pdfseal
