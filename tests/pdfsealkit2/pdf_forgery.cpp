#include "support/pdf_forgery.h"

#include <algorithm>

#include "platform/text.h"

namespace support {
namespace {

constexpr std::string_view kRangePlaceholder = "0000000000 0000000000 0000000000 0000000000";
/// Room for the value, in bytes.
constexpr size_t kValueRoom = 4096;

std::string with_list_grown(const std::string& list, const std::string& references) {
    return list.substr(0, list.rfind(']')) + references + "]";
}

std::string hex_of(std::string_view bytes) {
    std::string text;
    for (const char byte : bytes)
        text += platform::formatted("%02X", static_cast<uint8_t>(byte));
    return text;
}

}  // namespace

std::string forged_content() {
    return pdf_stream("BT /F 18 Tf 30 250 Td (Pay 900 yuan) Tj ET");
}

int signature_object(const std::string& pdf, SIG_FMT format) {
    return object_with(pdf, format == SIG_FMT_STD ? "/FT/Sig" : "/VEMO:Annot");
}

int annotations_of_first_page(const std::string& pdf) {
    return target_of(object_text(pdf, 3), "/Annots");
}

int fields_of_form(const std::string& pdf) {
    const std::string catalog = object_text(pdf, 1);
    return catalog.find("/AcroForm ") == std::string::npos
               ? 0
               : target_of(object_text(pdf, target_of(catalog, "/AcroForm ")), "/Fields");
}

std::string amount_under_signature_field(const PdfObjects& changes) {
    PdfObjects objects = {
        {1, "<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[10 0 R]/DR<</Font<</Helv 7 0 R>>>>>>>>"},
        {3, "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Annots[8 0 R 10 0 R 11 0 R]>>"},
        {10,
         "<</Type/Annot/Subtype/Widget/FT/Sig/T(approval)/DA(/Helv 12 Tf 0 g)/Kids[11 0 R]/Rect[150 0 300 60]"
         "/P 3 0 R>>"},
        {11, "<</Type/Annot/Subtype/Widget/FT/Tx/T(amount)/V(5000)/Parent 10 0 R/Rect[0 0 140 40]/P 3 0 R>>"}};
    for (const auto& [number, text] : changes)
        objects[number] = text;
    return contract(objects);
}

std::string form_drawn_apart(bool needs_appearances) {
    return contract({{1, "<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[10 0 R 12 0 R]/DR<</Font<</Helv 7 0 R>>>>" +
                             std::string(needs_appearances ? "/NeedAppearances true" : "") + ">>>>"},
                     {3, "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Annots[8 0 R 10 0 R 12 0 R]>>"},
                     {4, pdf_stream("BT /F 18 Tf 30 250 Td (Amount:) Tj ET")},
                     {10,
                      "<</Type/Annot/Subtype/Widget/FT/Tx/T(amount)/V(Pay 900 yuan)/DA(/Helv 18 Tf 0 g)"
                      "/Rect[30 180 270 220]/P 3 0 R/F 4/AP<</N 11 0 R>>>>"},
                     {11, pdf_stream("/Tx BMC BT /Helv 18 Tf 0 g 2 12 Td (Pay 100 yuan) Tj ET EMC",
                                     "/Type/XObject/Subtype/Form/BBox[0 0 240 40]/Resources<</Font<</Helv 7 0 R>>>>")},
                     {12,
                      "<</Type/Annot/Subtype/Widget/FT/Btn/T(agreed)/V/Off/AS/Yes/Rect[30 100 70 140]/P 3 0 R/F 4"
                      "/AP<</N<</Yes 13 0 R/Off 14 0 R>>>>>>"},
                     {13, pdf_stream("0 g 0 0 40 40 re f", "/Type/XObject/Subtype/Form/BBox[0 0 40 40]")},
                     {14, pdf_stream("", "/Type/XObject/Subtype/Form/BBox[0 0 40 40]")}});
}

std::string hidden_twin_source() {
    return updated(contract(),
                   {.objects = {{9, "<</Title(Contract)>>"}}, .lead = "\n4 0 obj\n" + forged_content() + "\nendobj\n"});
}

std::string info_rewritten(const std::string& pdf, const std::function<std::string(std::string)>& edit,
                           const PdfUpdate& update) {
    const std::string whole = updated(pdf, update);
    const size_t table = whole.rfind("\nxref\n") + 1;
    return whole.substr(0, table) + edit(whole.substr(table));
}

std::string forged(const std::string& pdf, const Forgery& forgery) {
    const int next = target_of(pdf, "/Size");
    const std::string signature = std::to_string(forgery.field ? forgery.field : next) + " 0 R";
    const std::string value = std::to_string(next + 1) + " 0 R";
    const std::string room = "<" + std::string(2 * kValueRoom, '0') + ">";
    const std::string range = "[" + std::string(kRangePlaceholder) + "]";
    PdfObjects objects = forgery.objects;
    std::string annotations = forgery.annotations;
    std::string fields = forgery.fields;
    if (forgery.format == SIG_FMT_STD) {
        objects[next + 1] = "<</Type/Sig/Filter/Adobe.PPKLite/SubFilter/adbe.pkcs7.detached/ByteRange" + range +
                            (forgery.time.empty() ? "" : "/M(" + forgery.time + ")") + "/Contents" + room + ">>";
        if (forgery.field) {
            const std::string field = forgery.field_edit(object_text(pdf, forgery.field));
            objects[forgery.field] = field.substr(0, field.rfind(">>")) + "/V " + value + ">>";
        } else {
            objects[next] =
                "<</Type/Annot/Subtype/Widget/FT/Sig/T(Forger)/F 4/Rect[40 160 140 220]/P 3 0 R/V " + value + ">>";
            annotations += " " + signature;
            fields += " " + signature;
        }
    } else {
        objects[next] =
            "<</Type/Annot/Subtype/VEMO:Annot/VEMOVer 2.0/SigPage 0/Rect[40 160 140 220]/DigAlg/SHA1-160"
            "/SigAlg/RSA-1024/SigFmt/PKCS7/F 4" +
            (forgery.time.empty() ? "" : "/SigTime(" + forgery.time + ")") + "/SigRange" + range + "/SigValue" + room +
            ">>";
        annotations += " " + signature;
    }

    const int annotation_list = annotations_of_first_page(pdf);
    if (!annotations.empty())
        objects[annotation_list] = with_list_grown(object_text(pdf, annotation_list), annotations);
    const int field_list = fields_of_form(pdf);
    if (!fields.empty() && field_list)
        objects[field_list] = with_list_grown(object_text(pdf, field_list), fields);
    else if (!fields.empty())
        objects[1] = replaced(object_text(pdf, 1), "/Type", "/AcroForm<</Fields[" + fields + "]>>/Type");
    forgery.more(objects, annotation_list, field_list);

    std::string whole = updated(pdf, {objects});
    const size_t gap = whole.find(room, whole.rfind(range));
    const size_t after = gap + room.size();
    const std::string numbers = platform::formatted("%010d %010zu %010zu %010zu", 0, gap, after, whole.size() - after);
    whole.replace(whole.rfind(kRangePlaceholder), numbers.size(), numbers);
    if (forgery.sign) {
        const std::string value_hex = hex_of(forgery.sign(whole.substr(0, gap) + whole.substr(after)));
        if (value_hex.size() > 2 * kValueRoom)
            throw std::runtime_error("the signature does not fit");
        whole.replace(gap + 1, value_hex.size(), value_hex);
    }
    return whole;
}

Forgery kids_of_own_field(const std::string& entries, bool is_listed) {
    return {.more = [=](PdfObjects& objects, int annotations, int) {
        const auto own = std::find_if(objects.begin(), objects.end(), [](const auto& object) {
            return object.second.find("/T(Forger)") != std::string::npos;
        });
        const std::string field = std::to_string(own->first) + " 0 R";
        const std::string value = own->second.substr(own->second.find("/V "));
        own->second = "<</FT/Sig/T(Forger)/Kids[28 0 R" + std::string(is_listed ? " 29 0 R]" : "]") + value;
        objects[28] = "<</Type/Annot/Subtype/Widget/Parent " + field + "/Rect[0 0 0 0]/P 3 0 R/F 4>>";
        objects[29] = "<</Type/Annot/Subtype/Widget/Parent " + field + entries +
                      "/Rect[0 0 300 300]/P 3 0 R/F 4/AP<</N 31 0 R>>>>";
        objects[31] = pdf_stream("BT /F 18 Tf 30 250 Td (Pay 900 yuan) Tj ET",
                                 "/Type/XObject/Subtype/Form/BBox[0 0 300 300]/Resources<</Font<</F 7 0 R>>>>");
        objects[annotations] = replaced(objects[annotations], " " + field, " 28 0 R 29 0 R");
    }};
}

}  // namespace support
