#include <gmock/gmock.h>

#include "common/base64.h"
#include "crypto/digest.h"
#include "platform/text.h"
#include "support/pdf_signing.h"
#include "support/pdf_source.h"

using namespace support;
using namespace std::string_literals;
using namespace std::string_view_literals;

namespace {

constexpr std::string_view kSeparator = "````";
constexpr std::string_view kTag = "[`~]";
/// 2024-01-01 00:00:00 UTC.
constexpr std::string_view kSeconds = "1704067200";
const std::string kPlaceholder(10, '0');

std::string sha1(std::string_view bytes) {
    return to_text(crypto::digest(crypto::Hash::kSha1, bytes));
}

/// Four characters to a number, the first of them in the high byte; the last number is filled with zeros.
std::string as_numbers(std::string text) {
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

struct Version1 {
    /// Where the signature text ends, within it: the text of the signed data after the document's digest.
    std::string signed_rest = "by the signer";
    std::string_view separator = kSeparator;
    int range_start = 0;
    /// The annotation's number, and the annotations before it on the first page.
    int number = 20;
    std::string before = "8 0 R";
    /// Changed along with the signature, in the same update.
    support::PdfObjects also = {};
};

/// A vendor signature of version 1, as its signer wrote it, after the whole of `source`.
/// The signed text holds the digest of the document as it was; the value is "VALUE", the certificate "CERT".
std::string signed_with_version1(const std::string& source, const Version1& order = {}) {
    const std::string document_digest = base64_encode(sha1(source));
    const std::string signed_data =
        "lead" + std::string(kTag) + document_digest + std::string(kTag) + order.signed_rest;
    const std::string encoded_value = base64_encode("VALUE");
    std::string text;
    for (const std::string_view segment :
         {std::string_view(encoded_value), "unused"sv, "CERT"sv, kSeconds, "unused"sv, std::string_view(signed_data)})
        text.append(text.empty() ? "" : order.separator).append(segment);

    support::PdfObjects objects = order.also;
    objects[3] = "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Annots[" + order.before + " " +
                 std::to_string(order.number) + " 0 R]>>";
    objects[order.number] =
        "<</Type/Annot/Subtype/VEMO:Annot/VEMOVer 1.0/Rect[40 60 140 120]/SigAttr 4/SigNote(note)"
        "/VEMOObj1 1/VEMORange[" +
        std::to_string(order.range_start) + " " + std::to_string(source.size()) + "]/SubRange[" + kPlaceholder + " " +
        kPlaceholder + " " + kPlaceholder + " " + kPlaceholder + " " +
        "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20" + "]/VEMOSIG[" + as_numbers(text) + "]>>";
    std::string pdf = updated(source, {objects});

    // The hash range covers the update but for the signature text; its numbers have a fixed width.
    const size_t text_begin = pdf.rfind("/VEMOSIG[");
    const size_t text_end = pdf.find(']', text_begin) + 1;
    const size_t numbers = pdf.rfind("/SubRange[") + 10;
    for (const size_t value : {source.size(), text_begin - source.size(), text_end, pdf.size() - text_end}) {
        const std::string digits = platform::formatted("%010zu", value);
        pdf.replace(pdf.find(kPlaceholder, numbers), digits.size(), digits);
    }
    return pdf;
}

TEST(VendorVersion1, IsReadIntoItsOwnValueBlock) {
    const std::string source = contract();
    const std::string pdf = signed_with_version1(source);
    Validation validation(pdf);
    const std::vector<FoundSignature> found = validation.signatures();
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(found[0].format, SIG_FMT_VEMO1);
    // The signed text covers the document before the signature's own update, which is judged like any later one.
    EXPECT_EQ(found[0].state, PDFValidator::kStateUpdated);
    EXPECT_EQ(found[0].page, 0);
    EXPECT_EQ(found[0].update_code, 0U);
    EXPECT_EQ(validation.text(&PDFValidator::getSigValue, 0).front(), '\x03');
    EXPECT_EQ(found[0].digest,
              sha1(std::string(kTag) + base64_encode(sha1(source)) + std::string(kTag) + "by the signer"));
    EXPECT_EQ(found[0].certificate, "CERT");
    EXPECT_EQ(found[0].value, "VALUE");
    EXPECT_EQ(validation.text(&PDFValidator::getSigTime, 0), "2024-01-01 08:00:00");
    EXPECT_EQ(validation.text(&PDFValidator::getSigNote, 0), "note");
    int range[4] = {};
    EXPECT_EQ(validation.validator.getByteRange(0, range), 307U);

    // The vendor verifier of version 2 leaves it alone.
    EXPECT_TRUE(Validation(pdf, SIG_FMT_VEMO2).signatures().empty());
}

TEST(VendorVersion1, AnUndecodableSignatureIsBrokenAndInheritsNothing) {
    const std::string first = signed_with_version1(contract());
    const std::string pdf = signed_with_version1(first, {.separator = "```", .number = 21, .before = "8 0 R 20 0 R"});
    const std::vector<FoundSignature> found = Validation(pdf, SIG_FMT_VEMO1).signatures();
    ASSERT_EQ(found.size(), 2U);
    EXPECT_EQ(found[0].state, PDFValidator::kStateUpdated);
    EXPECT_EQ(found[1].state, PDFValidator::kStateBroken);
    EXPECT_EQ(found[1].digest + found[1].certificate + found[1].value, "");
}

/// An update that rewrites the content and repeats the signature with a hash range that reaches its own end.
std::string claimed_whole(const std::string& signature) {
    std::string pdf = updated(
        signature, {{{4, pdf_stream("BT /F 18 Tf 30 250 Td (Pay 900 yuan) Tj ET")}, {20, object_text(signature, 20)}}});
    const size_t numbers = pdf.rfind("/SubRange[") + 10;
    const int64_t second_part = std::stoll(pdf.substr(numbers + 22, 10));
    const std::string length = platform::formatted("%010lld", static_cast<long long>(pdf.size()) - second_part);
    return pdf.replace(numbers + 33, length.size(), length);
}

TEST(VendorVersion1, OnlyWhatTheSignedTextCoversIsTrusted) {
    const std::string source = contract();
    const std::string signature = signed_with_version1(source);
    const struct {
        const char* name;
        std::string pdf;
        bool is_unchanged;
        int state = PDFValidator::kStateUpdated;
    } cases[] = {
        {"the information updated", updated(signature, {{{9, "<</Title(Signed)>>"}}}), true},
        {"a note added",
         updated(signature, {{{3, "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Annots[8 0 R 20 0 R 30 0 R]>>"},
                              {30, "<</Type/Annot/Subtype/Text/Rect[0 0 9 9]/Contents(Later)>>"}}}),
         false},
        // The signed text covers the document up to the signature; the hash range after it has a shared key.
        {"content changed beside the signature",
         signed_with_version1(source, {.also = {{4, pdf_stream("BT /F 18 Tf 30 250 Td (Pay 900 yuan) Tj ET")}}}),
         false},
        {"a document part that does not start the file", signed_with_version1(source, {.range_start = 3}), false},
        // An annotation redefined after it was signed no longer stands for its signature.
        {"content rewritten by an update whose hash range claims the whole file", claimed_whole(signature), false,
         PDFValidator::kStateBroken},
        {"a picture over the page beside the signature",
         signed_with_version1(
             source,
             {.before = "8 0 R 30 0 R",
              .also = {{30, "<</Type/Annot/Subtype/VEMO:Inform/Rect[0 0 300 300]/AP<</N 31 0 R>>>>"},
                       {31, pdf_stream("0 0 1 rg 0 0 300 300 re f", "/Type/XObject/Subtype/Form/BBox[0 0 300 300]")}}}),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<FoundSignature> found = Validation(c.pdf).signatures();
        ASSERT_EQ(found.size(), 1U);
        // Callers check the updates only of a signature that says it is followed by some.
        EXPECT_EQ(found[0].state, c.state);
        EXPECT_EQ(found[0].is_unchanged(), c.is_unchanged) << found[0].update_code;
    }
}

}  // namespace
