#include <gmock/gmock.h>

#include "support/pdf_signing.h"
#include "support/pdf_source.h"
#include "support/pdf_version1.h"

using namespace support;
using namespace std::string_literals;
using namespace std::string_view_literals;

namespace {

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
    EXPECT_EQ(found[0].digest, version1_digest(source));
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
         signed_with_version1(source, {.objects = {{4, pdf_stream("BT /F 18 Tf 30 250 Td (Pay 900 yuan) Tj ET")}}}),
         false},
        {"a document part that does not start the file", signed_with_version1(source, {.range_start = 3}), false},
        // An annotation redefined after it was signed no longer stands for its signature.
        {"content rewritten by an update whose hash range claims the whole file", version1_claimed_whole(signature),
         false, PDFValidator::kStateBroken},
        {"a picture over the page beside the signature",
         signed_with_version1(
             source, {.before = "8 0 R 30 0 R",
                      .objects = {{30, "<</Type/Annot/Subtype/VEMO:Inform/Rect[0 0 300 300]/AP<</N 31 0 R>>>>"},
                                  {31, pdf_stream("0 0 1 rg 0 0 300 300 re f",
                                                  "/Type/XObject/Subtype/Form/BBox[0 0 300 300]")}}}),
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

    // A copy under a new number stands beside the signature: its state, too, is where its signed text ends.
    const std::vector<FoundSignature> found = Validation(version1_claimed_whole(signature, 21)).signatures();
    ASSERT_EQ(found.size(), 2U);
    for (const FoundSignature& each : found) {
        EXPECT_EQ(each.state, PDFValidator::kStateUpdated);
        EXPECT_FALSE(each.is_unchanged());
    }
}

/// What a signature of version 1 signs ends before its own update, so the annotation that it adds there may draw
/// nothing: its place and appearance could be anything.
TEST(VendorVersion1, ItsAnnotationDrawsNothingThatItsKeyDidNotSign) {
    const std::string appearance =
        pdf_stream("0 0 1 rg 0 0 300 300 re f BT /F 18 Tf 30 250 Td (Pay 900 yuan) Tj ET",
                   "/Type/XObject/Subtype/Form/BBox[0 0 300 300]/Resources<</Font<</F 7 0 R>>>>");
    const PdfObjects drawn = {{31, appearance}};
    const std::string source = contract();
    const struct {
        const char* name;
        Version1 order;
        bool is_unchanged;
    } cases[] = {
        {"as its signer writes it", {}, true},
        {"a page-sized place without an appearance", {.rect = "[0 0 9999 9999]"}, true},
        {"an appearance at its place", {.entries = "/AP<</N 31 0 R>>", .objects = drawn}, false},
        {"an appearance over the whole page",
         {.rect = "[0 0 9999 9999]", .entries = "/SigAttr 4/AP<</N 31 0 R>>", .objects = drawn},
         false},
        {"an appearance dictionary of its own",
         {.entries = "/AP 32 0 R", .objects = {{31, appearance}, {32, "<</N 31 0 R>>"}}},
         false},
        {"an appearance of states", {.entries = "/AP<</N<</On 31 0 R>>>>/AS/On", .objects = drawn}, false},
        {"an appearance for the pressed look only", {.entries = "/AP<</D 31 0 R>>", .objects = drawn}, false},
        {"the signed content as its appearance", {.rect = "[0 0 300 300]", .entries = "/AP<</N 4 0 R>>"}, false},
        {"an appearance of no object", {.entries = "/AP<</N 99 0 R>>"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<FoundSignature> found = Validation(signed_with_version1(source, c.order)).signatures();
        ASSERT_EQ(found.size(), 1U);
        EXPECT_EQ(found[0].state, PDFValidator::kStateUpdated);
        EXPECT_EQ(found[0].is_unchanged(), c.is_unchanged) << found[0].update_code;
    }
}

}  // namespace
