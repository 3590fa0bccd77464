#include "sign/std_engine.h"

#include <set>

#include "model/annotations.h"
#include "sign/list_writer.h"

namespace pdfseal {
namespace {

/// An RSA-1024 value inside its DER octet string.
constexpr size_t kPkcs1Room = 131;
constexpr size_t kExtraRoomForLargeType = 7168;
/// "Signatures exist" and "append only", and the entry that says so.
constexpr int kSigFlags = 3;
constexpr std::string_view kSigFlagsEntry = "/SigFlags 3";

/// `opening` is the key and "(".
std::string text_entry(std::string_view opening, std::string_view utf16be) {
    return utf16be.empty() ? "" : joined(opening, "\xFE\xFF", escapePDFString(utf16be), ")");
}

}  // namespace

void PDFSigStdEngine::write_objects() {
    const PDFSigTraceScope trace("PDFSigStdEngine::generateOutputDoc");
    if (settings().dig_alg != DIG_ALG_SHA1 || settings().sig_alg != SIG_ALG_RSA) {
        refused("dig alg:", "m_digAlg", settings().dig_alg);
        refused("sig alg:", "m_sigAlg", settings().sig_alg);
        refused("msg format:", "m_msgFmt", settings().msg_fmt);
        give_up("dig alg, sig alg and msg format is not matching.");
    }

    const CObjRef widget = writeCatalog();
    writeWidget(widget);
    writeMessage(LogTag::kSuccess, "writeCatalog");

    const std::vector<PlacedImage> images = place_images();
    writeAnnots(widget, images);
    writeMessage(LogTag::kInfo, "before add image annot");
    writeImageAnnot(images);
    writeMessage(LogTag::kSuccess, "writePageObject");
}

std::string PDFSigStdEngine::stored_form(std::string_view value) const {
    if (settings().msg_fmt != MSG_FMT_PKCS1)
        return std::string(value);
    // A DER octet string. No value that needs a longer header fits into the room.
    return (value.size() < 0x80 ? "\x04" : "\x04\x81") + std::string(1, static_cast<char>(value.size())).append(value);
}

CObjRef PDFSigStdEngine::writeCatalog() {
    const Revision current = source().current();
    const IndirectObject* catalog = current.target_of(current.trailer_value("Root"));
    if (!catalog)
        give_up("the catalog is no object of its own");

    const CObjRef new_form = update().new_object();
    const CObj& entry = catalog->value["AcroForm"];
    const CObj& form = current.resolve(entry);
    if (!form.is_dictionary())
        return write_new_form(*catalog, new_form);
    return writeAcroForm(entry.is_reference() ? *current.target_of(entry) : *catalog, form);
}

CObjRef PDFSigStdEngine::write_new_form(const IndirectObject& catalog, CObjRef form) {
    const CObjRef fields = update().new_object();
    const CObjRef widget = update().new_object();
    std::vector<Edit> edits = cut_entries(catalog.value, "AcroForm");
    edits.push_back(insert_at_start(catalog.value, joined("/AcroForm", form)));
    update().rewrite(catalog, std::move(edits));
    update().write_object(form, "<</Fields", fields, "/SigFlags 3>>");
    update().write_object(fields, "[", widget, "]");
    return widget;
}

/// `holder` is the object that the form's dictionary stands in: the form itself, or the catalog.
CObjRef PDFSigStdEngine::writeAcroForm(const IndirectObject& holder, const CObj& form) {
    std::vector<Edit> edits;
    const auto replace_entry = [&](std::string_view key, const std::string& entry) {
        const std::vector<Edit> cuts = cut_entries(form, key);
        edits.insert(edits.end(), cuts.begin(), cuts.end());
        edits.push_back(insert_at_end(form, entry));
    };

    const CObj& entry = form["Fields"];
    std::optional<ListWriter> fields;
    if (!entry.is_array())
        fields.emplace(update(), source().current(), entry);
    const CObjRef widget = update().new_object();

    if (!fields)
        edits.push_back(insert_at_start(entry, joined(widget)));
    else if (fields->is_moved())
        replace_entry("Fields", joined("/Fields", fields->name()));
    if (form["SigFlags"].as_int() != kSigFlags || form.find_all("SigFlags").size() > 1)
        replace_entry("SigFlags", std::string(kSigFlagsEntry));

    if (!edits.empty())
        update().rewrite(holder, std::move(edits));
    if (fields)
        fields->write(joined(widget));
    return widget;
}

std::string PDFSigStdEngine::getWidgetName() const {
    constexpr std::string_view kPrefix = "VEMOStdSig";
    const Revision current = source().current();
    std::set<const CObj*> fields;
    std::set<std::string> taken;
    for (const CObj& entry : readFields(current)) {
        if (const CObj& field = current.resolve(entry); fields.insert(&field).second)
            taken.insert(field_name(field));
    }

    std::string name(kPrefix);
    for (int counter = 1; taken.contains(pdfDocToUTF16BE(name)); ++counter)
        name = joined(kPrefix, counter);
    return name;
}

void PDFSigStdEngine::writeWidget(CObjRef widget) {
    const CObjRef signature = update().new_object();
    const CObjRef appearance = update().new_object();
    const CObjRef frm = update().new_object();
    update().write_object(widget, "<</Rect", settings().rect, "/Subtype/Widget/P", page().object->name, "/SigPage ",
                          page_index(), flag_entry(), "/SigAttr ", settings().sig_attr, "/VEMOVer 2.0/T(",
                          getWidgetName(), ")/DR<</XObject<</FRM ", frm, ">>>>/V", signature,
                          "/FT/Sig/Type/Annot/AP<</N", appearance, ">>>>");
    writeSigDict(signature);
    appearances().write_layered(appearance, frm, *settings().stamp, page());
}

void PDFSigStdEngine::writeSigDict(CObjRef name) {
    const SigSettings& sig = settings();
    const bool is_pkcs1 = sig.msg_fmt == MSG_FMT_PKCS1;
    const size_t extra_room = sig.sig_type == SIG_TYPE_LARGE ? kExtraRoomForLargeType : 0;
    const std::string time = sig.external_time.empty() ? getDateString() : "D:" + sig.external_time;

    update().begin_object(name);
    update().append("<</SubFilter", is_pkcs1 ? "/adbe.x509.rsa_sha1/Filter/Adobe.PPKLite/Contents"
                                             : "/adbe.pkcs7.detached/Filter/Adobe.PPKLite/Contents");
    write_room(is_pkcs1 ? kPkcs1Room : pkcs7_room(sig.uses_one_time_image(), extra_room));
    update().append(extends_entry());
    writeMessage(LogTag::kSuccess, "write extend note successfully");
    update().append("/M(", escapePDFString(time), ")", file_length_entry());
    writeMessage(LogTag::kSuccess, "write file length successfully");
    write_range("/ByteRange[0 ");
    writeMessage(LogTag::kSuccess, "write dummy sig range successfully");
    update().append(text_entry("/Location(", sig.location), text_entry("/Reason(", sig.reason),
                    text_entry("/ContactInfo(", sig.contact));
    if (is_pkcs1)
        update().append("/Cert(", escapePDFString(sig.certificate), ")");
    update().append("/Type/Sig>>");
    update().end_object();
    writeMessage(LogTag::kSuccess, "write dummy sig dictionary successfully");
}

std::vector<PDFSigStdEngine::PlacedImage> PDFSigStdEngine::place_images() {
    const auto page_count = static_cast<int>(source().pages().size());
    std::vector<PlacedImage> placed;
    if (settings().image_annots.empty())
        writeMessage(LogTag::kWarn, "no input image annot,return.");
    for (const ImageAnnotation& image : settings().image_annots) {
        if (image.page > page_count)
            give_up(joined("wrong page index = ,idxPage=", image.page));
        if (image.page == 0) {
            refused("wrong page index, start from 1");
            continue;
        }
        const auto stamp = PDFSigStamp::loadImage(image.gif);
        if (!stamp)
            give_up("parse image failed");
        const bool is_everywhere = image.page == ImageAnnot::kEveryPage;
        const int last = is_everywhere ? page_count : image.page;
        for (int number = is_everywhere ? 1 : image.page; number <= last; ++number)
            placed.push_back({update().new_object(), number, &image, stamp});
    }
    return placed;
}

void PDFSigStdEngine::writeAnnots(CObjRef widget, const std::vector<PlacedImage>& images) {
    std::map<size_t, std::string> additions;
    for (const PlacedImage& image : images)
        append_piece(additions[static_cast<size_t>(image.page - 1)], image.name);
    append_piece(additions[page_index()], widget);

    give_pages_own_annots([&](size_t index) { return additions.contains(index); });
    writeMessage(LogTag::kInfo, "step in writeannots");
    for (const auto& [index, references] : additions) {
        const CPages& page = source().pages()[index];
        writeValue(LogTag::kInfo, "page index", "pageIdx", static_cast<int64_t>(index + 1));
        if (const CObj& annots = page.object->value["Annots"]; annots.is_reference()) {
            writeValue(LogTag::kInfo, "PDF has original annots", "objAns.m_obj.ObjNo", annots.reference.number);
        } else if (annots.is_array()) {
            writeValue(LogTag::kInfo, "page object index", "pageObj.ObjNo", page.object->name.number);
            writeValue(LogTag::kInfo, "page object version", "pageObj.ObjGen", page.object->name.generation);
        }
        open_annots(update(), source().current(), page).write(references);
    }
}

void PDFSigStdEngine::writeImageAnnot(const std::vector<PlacedImage>& images) {
    writeMessage(LogTag::kInfo, "step into writeImageAnnot");
    if (images.empty())
        return;
    for (const PlacedImage& placed : images) {
        const CObjRef appearance = update().new_object();
        update().write_object(placed.name, "<</Type/Annot/Subtype",
                              placed.image->type == ImageAnnot::kInformation ? "/VEMO:Inform" : "/VEMO:QRCode",
                              "/Page ", placed.page, "/F 196 /Rect", placed.image->rect, "/AP<</N", appearance, ">>>>");
        appearances().writeAPObject(appearance, *placed.stamp, source().pages()[static_cast<size_t>(placed.page - 1)]);
    }
    writeMessage(LogTag::kInfo, "finish writeImageAnnot");
}

}  // namespace pdfseal
