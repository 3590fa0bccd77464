#include <gmock/gmock.h>

#include "support/pdf_forgery.h"
#include "support/pdf_signing.h"
#include "support/pdf_source.h"

using namespace support;
using namespace std::string_literals;

namespace {

constexpr SIG_FMT kFormats[] = {SIG_FMT_STD, SIG_FMT_VEMO2};

/// What the library reads of the first signature, which has a signed range; one that cannot be read has none.
FoundSignature first_signed(const std::vector<FoundSignature>& found) {
    const auto first =
        std::find_if(found.begin(), found.end(), [](const auto& signature) { return signature.range[1]; });
    if (first == found.end())
        throw std::runtime_error("no signature with a range");
    return *first;
}

// A catalog key that this library reads as the signer saw it and that other readers may read otherwise is a change
// that nobody signed. The form is an object of its own, so that standard signing leaves the catalog as it is.
TEST(Tampering, WhatIsWrittenAfterASignatureMustReadOneWayOnly) {
    const struct {
        const char* name;
        std::string signed_note;
        std::string written_note;
        unsigned code;
    } cases[] = {
        {"the same catalog again", "(x)", "(x)", 0},
        {"a hex string spaced out", "<2F48>", "<2F 4\n8>", 0},
        {"a line continued after a carriage return and a line feed", "(12)", "(1\\\r\n2)", 0},
        {"a line continued after a line feed", "(12)", "(1\\\n2)", 0},
        {"a line continued after a carriage return", "(12)", "(1\\\r2)", 0},
        {"an octal escape", "(+)", "(\\053)", 0},
        {"escaped parentheses", "(a(b)c)", "(a\\(b\\)c)", 0},
        {"a name with an escape", "/AB", "/A#42", 0},
        {"numbers spelt otherwise", "[.5 -0.5 +1 007]", "[0.5 -.5 1 7]", 0},
        // Readers skip a stray byte of a hex string, read it as a zero digit, or end the string there.
        {"a hex string with a stray letter", "<2F48>", "<2F4z8>", 300},
        {"a hex string with a stray delimiter", "<2F48>", "<2F4)8>", 300},
        // Some keep the carriage return after a continued line feed: "1 2".
        {"a line feed and a carriage return continued", "(12)", "(1\\\n\r2)", 300},
        {"a raw carriage return", "(1\\r2)", "(1\r2)", 300},
        {"an escape that the format does not define", "(g)", "(\\g)", 300},
        {"an octal escape above 255", "(g)", "(\\547)", 300},
        {"a name with a short escape", "/A#4", "/A#4", 300},
        {"a name with an escape of no digits", "/A#zz", "/A#zz", 300},
        {"a name with a zero byte", "/A#00B", "/A#00B", 300},
        {"a name of the longest length", "/" + std::string(127, 'A'), "/" + std::string(126, 'A') + "#41", 0},
        // Readers keep 127 bytes of a longer one: two keys of a font dictionary read as one, and their order decides.
        {"a name longer than readers keep", "/" + std::string(128, 'A'), "/" + std::string(128, 'A'), 300},
        {"a number with two points", "[1.2.3]", "[1.2.3]", 300},
        {"two signs", "[--5]", "[--5]", 300},
        {"a sign and a point", "[+.]", "[+.]", 300},
        {"a sign alone", "[-]", "[-]", 300},
        {"a number too long to read", "[" + std::string(40, '9') + "]", "[" + std::string(40, '9') + "]", 300},
        {"an integer beyond the format's range", "[3000000000]", "[3000000000]", 300},
        // Readers that keep the whole part of a real in an integer wrap it: a box of height 2^80 + 792 reads 792.
        {"a real beyond the format's integer range", "[3000000000.5]", "[3000000000.5]", 300},
        {"a negative real beyond it", "[-1208925819614629174706968.0]", "[-1208925819614629174706968.0]", 300},
        {"a word that is no keyword", "[nul]", "[nul]", 300},
        {"a keyword misspelt", "[True]", "[True]", 300},
        {"a stray closing parenthesis", "[1 ) 2]", "[1 ) 2]", 300},
        {"a stray brace", "[1 } 2]", "[1 } 2]", 300},
        {"a stray R", "[1 R]", "[1 R]", 300},
        {"a repeated key in an inner dictionary", "<</A 1>>", "<</A 1/A 1>>", 300},
        {"a stray value in an inner dictionary", "<</A 1>>", "<</A 1 2>>", 300},
    };
    for (const SIG_FMT format : kFormats) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name + " "s + std::to_string(format));
            const std::string pdf =
                signed_pdf(contract({{1, "<</Type/Catalog/Pages 2 0 R/AcroForm 10 0 R/Note " + c.signed_note + ">>"},
                                     {10, "<</Fields[]>>"}}),
                           {format});
            const std::string catalog = object_text(pdf, 1);
            ASSERT_THAT(catalog, testing::HasSubstr(c.signed_note)) << "the signer rewrote the catalog";
            const std::string update = updated(pdf, {{{1, replaced(catalog, c.signed_note, c.written_note)}}});
            const std::vector<FoundSignature> found = Validation(update).signatures();
            ASSERT_EQ(found.size(), 1U);
            EXPECT_EQ(found[0].update_code, c.code);
        }
    }
}

TEST(Tampering, AFurtherSignersFieldHoldsOnlyWidgetsThatAreNoFields) {
    const struct {
        const char* name;
        Forgery forgery;
        unsigned code;
    } cases[] = {
        {"two plain widgets", kids_of_own_field(""), 0},
        {"a text field with its value", kids_of_own_field("/FT/Tx/T(amount)/V(Pay 900 yuan)"), 300},
        {"a value of its own", kids_of_own_field("/V(Pay 900 yuan)"), 300},
        {"a name of its own", kids_of_own_field("/T(amount)"), 300},
        {"flags of a field", kids_of_own_field("/Ff 1"), 300},
        {"kids of its own", kids_of_own_field("/Kids[]"), 300},
        {"a text field that names the field as its parent",
         kids_of_own_field("/FT/Tx/T(amount)/V(Pay 900 yuan)", false), 300},
    };
    for (const SIG_FMT first : kFormats) {
        const std::string pdf = signed_pdf(contract(), {first});
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name + " after "s + std::to_string(first));
            const std::vector<FoundSignature> found = Validation(forged(pdf, c.forgery)).signatures();
            ASSERT_EQ(found.size(), 2U);
            // A vendor signature lists the page's other annotations, and widgets without a type of their own among
            // them: any new one fails it.
            EXPECT_EQ(found[0].update_code, first == SIG_FMT_STD ? c.code : 300U);
        }
    }
}

// A signature edited in place so that no verifier reads it must not vanish from the count: the document would read
// as verified, with the honest signer's stamp still drawn, once a signature of the attacker's own is added.
TEST(Tampering, ASignatureThatCannotBeReadCountsAndFails) {
    const struct {
        SIG_FMT format;
        std::vector<std::pair<std::string, std::string>> edits;
    } cases[] = {
        {SIG_FMT_STD, {{"/adbe.pkcs7.detached", "/adbe.pkcs7.detachex"}}},
        {SIG_FMT_STD, {{"/Type/Sig>>", "/Type/Sog>>"}}},
        {SIG_FMT_STD, {{"/FT/Sig", "/FT/Sog"}, {"/adbe.pkcs7.detached", "/adbe.pkcs7.detachex"}}},
        {SIG_FMT_VEMO2, {{"/VEMOVer 2.0", "/VEMOVer 9.0"}}},
        {SIG_FMT_VEMO2, {{"/VEMOVer 2.0", "/VEMOVer 1.0"}}},
        {SIG_FMT_VEMO2, {{"/SigFmt/PKCS7", "/SigFmt/PKCS9"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edits.front().second);
        std::string pdf = signed_pdf(contract(), {c.format});
        for (const auto& [part, replacement] : c.edits)
            pdf = replaced(pdf, part, replacement);
        const std::vector<FoundSignature> alone = Validation(pdf).signatures();
        EXPECT_EQ(alone.size(), 1U);
        if (alone.size() != 1)
            continue;
        EXPECT_EQ(alone[0].state, PDFValidator::kStateBroken);
        EXPECT_EQ(alone[0].page, 0);
        EXPECT_NE(alone[0].update_code, 0U);

        for (const SIG_FMT second : kFormats) {
            const std::vector<FoundSignature> found =
                Validation(forged(pdf, {.format = second,
                                        .sign = [](std::string_view bytes) { return pkcs7_signature(bytes); }}))
                    .signatures();
            EXPECT_EQ(found.size(), 2U);
            EXPECT_TRUE(first_signed(found).is_unchanged()) << "the attacker's own signature stands";
            EXPECT_EQ(std::count_if(found.begin(), found.end(), [](auto& s) { return !s.is_unchanged(); }), 1);
        }
    }
    // An empty signature field is no signature.
    const std::string empty_field =
        contract({{1, "<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[10 0 R]>>>>"},
                  {3, "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Annots[8 0 R 10 0 R]>>"},
                  {10, "<</Type/Annot/Subtype/Widget/FT/Sig/T(empty)/Rect[0 0 90 40]/P 3 0 R>>"}});
    EXPECT_TRUE(Validation(empty_field).signatures().empty());
}

}  // namespace
