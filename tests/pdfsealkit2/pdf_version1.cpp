/*
 * Writes version-1 signature annotations into test PDFs, and updates whose signature claims to
 * cover the whole file. signed_with_version1() joins the signature's segments into one text,
 * stores it as numbers in an annotation that updated() appends, and then overwrites placeholders
 * with the real offsets. version1_claimed_whole() works on such a result and depends on the same
 * fixed-width layout.
 */
#include "support/pdf_version1.h"

#include "common/base64.h"
#include "crypto/digest.h"
#include "crypto/signature.h"
#include "platform/text.h"
#include "support/pdf_signing.h"

namespace support {
namespace {

// As wide as "%010zu" prints, so that filling in a number moves no byte and the offsets measured
// before stay right.
const std::string kPlaceholder(10, '0');

std::string sha1(std::string_view bytes) {
    return to_text(crypto::digest(crypto::Hash::kSha1, bytes));
}

/// Four characters to a number, the first of them in the high byte; the last number is filled with zeros.
std::string as_numbers(std::string text) {
    // Rounds the length up to a multiple of four, 5 to 8 for example. "lead" becomes the one
    // number 1818583396, that is 0x6C656164.
    text.resize((text.size() + 3) / 4 * 4, '\0');
    std::string numbers;
    for (size_t i = 0; i < text.size(); i += 4) {
        uint32_t number = 0;
        for (size_t j = 0; j < 4; ++j)
            number = number << 8 | static_cast<uint8_t>(text[i + j]);
        numbers += std::to_string(number) + " ";
    }
    return numbers;
}

}  // namespace

// The source enters only through its own hash, in base64 between two tags. This must stay equal to
// the signed data in signed_with_version1() from its first tag on; the "lead" before that is not
// hashed.
std::string version1_digest(const std::string& source, std::string_view signed_rest) {
    return sha1(std::string(kVersion1Tag) + base64_encode(sha1(source)) + std::string(kVersion1Tag) +
                std::string(signed_rest));
}

std::string signed_with_version1(const std::string& source, const Version1& order) {
    const std::string tag(kVersion1Tag);
    const std::string signed_data = "lead" + tag + base64_encode(sha1(source)) + tag + order.signed_rest;
    const std::string encoded_value = base64_encode(order.sign(version1_digest(source, order.signed_rest)));
    const std::string seconds = std::to_string(order.seconds);
    std::string text;
    for (const std::string_view segment :
         {std::string_view(encoded_value), std::string_view("unused"), std::string_view(order.certificate),
          std::string_view(seconds), std::string_view("unused"), std::string_view(signed_data)})
        text.append(text.empty() ? "" : order.separator).append(segment);

    PdfObjects objects = order.objects;
    objects[3] = "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Annots[" + order.before + " " +
                 std::to_string(order.number) + " 0 R]>>";
    objects[order.number] = "<</Type/Annot/Subtype/VEMO:Annot/VEMOVer 1.0/Rect" + order.rect + order.entries +
                            "/SigNote(note)/VEMOObj1 1/VEMORange[" + std::to_string(order.range_start) + " " +
                            std::to_string(source.size()) + "]/SubRange[" + kPlaceholder + " " + kPlaceholder + " " +
                            kPlaceholder + " " + kPlaceholder + " " +
                            "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20" + "]/VEMOSIG[" + as_numbers(text) +
                            "]>>";
    std::string pdf = updated(source, {objects});

    // The hash range covers the update but for the signature text; its numbers have a fixed width.
    const size_t text_begin = pdf.rfind("/VEMOSIG[");
    const size_t text_end = pdf.find(']', text_begin) + 1;
    const size_t numbers = pdf.rfind("/SubRange[") + 10;
    // Two pairs of offset and length, around the signature text. Each search takes the first
    // placeholder left, so the order here is the order in the array. With a source of 1000 bytes,
    // the text from 1500 to 1900 and a file of 2000, they are 1000, 500, 1900 and 100.
    for (const size_t value : {source.size(), text_begin - source.size(), text_end, pdf.size() - text_end}) {
        const std::string digits = platform::formatted("%010zu", value);
        pdf.replace(pdf.find(kPlaceholder, numbers), digits.size(), digits);
    }
    return pdf;
}

// The signature must be object 20 of the given file. Its text is copied to the given number, with
// the page's contents changed in the same update; under another number the copy joins the page's
// annotations beside the first.
std::string version1_claimed_whole(const std::string& signature, int number) {
    PdfObjects objects = {{4, pdf_stream("BT /F 18 Tf 30 250 Td (Pay 900 yuan) Tj ET")},
                          {number, object_text(signature, 20)}};
    if (number != 20)
        objects[3] =
            "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Annots[8 0 R 20 0 R " + std::to_string(number) + " 0 R]>>";
    std::string pdf = updated(signature, {objects});
    const size_t numbers = pdf.rfind("/SubRange[") + 10;
    // Each number takes ten digits and a space, so the third starts at 22 and the fourth at 33.
    // Only the fourth, a length, is changed: with a second part at 1900 and a file grown to 2600
    // it becomes 700.
    const int64_t second_part = std::stoll(pdf.substr(numbers + 22, 10));
    const std::string length = platform::formatted("%010lld", static_cast<long long>(pdf.size()) - second_part);
    return pdf.replace(numbers + 33, length.size(), length);
}

Version1 version1_signed_by_rsa_identity(Version1 order) {
    order.sign = [](std::string_view digest) {
        const std::optional<Bytes> value = crypto::sign_digest(pdf_identity().key.get(), to_bytes(digest));
        if (!value)
            throw std::runtime_error("cannot sign the version-1 digest");
        return to_text(*value);
    };
    order.certificate = base64_encode(pdf_identity().der());
    return order;
}

}  // namespace support
