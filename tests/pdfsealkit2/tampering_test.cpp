#include <gmock/gmock.h>

#include <array>
#include <functional>
#include <sstream>

#include "platform/text.h"
#include "support/files.h"
#include "support/pdf_forgery.h"
#include "support/pdf_signing.h"
#include "support/pdf_source.h"
#include "support/programs.h"

using namespace support;
using namespace std::string_literals;

namespace {

constexpr SIG_FMT kFormats[] = {SIG_FMT_STD, SIG_FMT_VEMO2};

const std::string kForgedContent = forged_content();

std::string page(const std::string& entries) {
    return "<</Type/Page/Parent 2 0 R" + entries + ">>";
}

/// The update that rewrites one object, with a part of its text replaced.
std::string rewritten(const std::string& pdf, int number, std::string_view part, std::string_view replacement) {
    return updated(pdf, {{{number, replaced(object_text(pdf, number), part, replacement)}}});
}

/// An update that puts a new annotation at the end of the first page's list.
std::string annotated(const std::string& pdf, const std::string& annotation) {
    const int list = annotations_of_first_page(pdf);
    const std::string entries = object_text(pdf, list);
    const std::string appearance =
        pdf_stream("0 0 1 rg 0 0 300 300 re f", "/Type/XObject/Subtype/Form/BBox[0 0 300 300]");
    return updated(pdf, {{{list, entries.substr(0, entries.rfind(']')) + " 30 0 R]"},
                          {30, "<</Type/Annot" + annotation + "/Rect[0 0 300 300]/AP<</N 31 0 R>>>>"},
                          {31, appearance}}});
}

/// Where the numbers of the last signed range stand, and what they say.
struct RangeText {
    size_t begin;
    size_t end;
    std::array<int64_t, 4> numbers{};
};

RangeText range_in(const std::string& pdf, SIG_FMT format) {
    const std::string key = format == SIG_FMT_STD ? "/ByteRange[" : "/SigRange[";
    RangeText range{pdf.rfind(key) + key.size(), 0};
    range.end = pdf.find(']', range.begin);
    std::istringstream numbers(pdf.substr(range.begin, range.end - range.begin));
    for (int64_t& number : range.numbers)
        numbers >> number;
    return range;
}

/// With the four numbers of the signed range replaced, in place, so that the tables still hold.
std::string with_range(const std::string& pdf, SIG_FMT format,
                       const std::function<std::string(int64_t, int64_t, int64_t, int64_t)>& numbers) {
    const auto [begin, end, n] = range_in(pdf, format);
    std::string text = numbers(n[0], n[1], n[2], n[3]);
    if (text.size() > end - begin)
        throw std::runtime_error("the range does not fit: " + text);
    text.resize(end - begin, ' ');
    return std::string(pdf).replace(begin, end - begin, text);
}

std::string range_text(int64_t a, int64_t b, int64_t c, int64_t d) {
    return std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " + std::to_string(d);
}

struct Tampering {
    const char* name;
    std::function<std::string(const std::string& pdf, SIG_FMT format)> edit;
    /// What was signed. The contract when empty.
    std::string source;
};

std::string twin_source() {
    return updated(contract({{4, kForgedContent}}), {{{4, pdf_stream("BT /F 18 Tf 30 250 Td (Pay 100 yuan) Tj ET")}}});
}

const Tampering kTamperings[] = {
    {"content appended right after %%EOF",
     [](const std::string& pdf, SIG_FMT) {
         return updated(pdf, {.objects = {{4, kForgedContent}}, .lead = ""});
     }},
    {"content replaced",
     [](const std::string& pdf, SIG_FMT) {
         return updated(pdf, {{{4, kForgedContent}}});
     }},
    {"content appended without a table",
     [](const std::string& pdf, SIG_FMT) {
         // Viewers that rebuild the table take the last definition of each object.
         return pdf + "4 0 obj\n" + kForgedContent + "\nendobj\n" + pdf.substr(pdf.rfind("startxref"));
     }},
    {"content behind a stale table",
     [](const std::string& pdf, SIG_FMT) {
         const std::string update = updated(pdf, {{{4, kForgedContent}}});
         // The new table is never reached: the last "startxref" still leads to the signed one.
         const size_t last = pdf.rfind("startxref");
         return update + pdf.substr(last);
     }},
    {"table repointed at a twin in the signed bytes",
     [](const std::string& pdf, SIG_FMT) {
         return updated(pdf, {.objects = {}, .repointed = {{4, pdf.find("\n4 0 obj") + 1}}});
     },
     twin_source()},
    {"object freed", [](const std::string& pdf, SIG_FMT) { return updated(pdf, {.objects = {}, .freed = {4}}); }},
    {"note freed", [](const std::string& pdf, SIG_FMT) { return updated(pdf, {.objects = {}, .freed = {8}}); }},
    {"catalog replaced",
     [](const std::string& pdf, SIG_FMT) {
         return updated(pdf, {{{30, object_text(pdf, 1)}}, "/Root 30 0 R/Info 9 0 R"});
     }},
    {"content passed off as the information",
     [](const std::string& pdf, SIG_FMT) {
         return updated(pdf, {{{4, kForgedContent}}, "/Root 1 0 R/Info 4 0 R"});
     }},
    {"page passed off as the information",
     [](const std::string& pdf, SIG_FMT) {
         return updated(pdf, {{{3, replaced(object_text(pdf, 3), "4 0 R", "6 0 R")}}, "/Root 1 0 R/Info 3 0 R"});
     }},
    {"content passed off as metadata",
     [](const std::string& pdf, SIG_FMT) {
         return updated(
             pdf, {{{1, replaced(object_text(pdf, 1), "/Type", "/Metadata 4 0 R/Type")},
                    {4, pdf_stream("BT /F 18 Tf 30 250 Td (Pay 900 yuan) Tj ET", "/Type/Metadata/Subtype/XML")}}});
     }},
    {"stamp moved",
     [](const std::string& pdf, SIG_FMT format) {
         return rewritten(pdf, signature_object(pdf, format), "/Rect[40", "/Rect[240");
     }},
    {"stamp image replaced",
     [](const std::string& pdf, SIG_FMT) {
         return updated(
             pdf, {{{object_with(pdf, "/Subtype/Image"), pdf_stream(std::string(4, '\0'),
                                                                    "/Type/XObject/Subtype/Image/Width 2/Height 2"
                                                                    "/BitsPerComponent 8/ColorSpace/DeviceGray")}}});
     }},
    {"signing time rewritten",
     [](const std::string& pdf, SIG_FMT format) {
         return format == SIG_FMT_STD ? rewritten(pdf, object_with(pdf, "/ByteRange"), "/M(D:", "/M(D:1")
                                      : rewritten(pdf, signature_object(pdf, format), "/SigTime<", "/SigTime<31");
     }},
    {"field value rewritten", [](const std::string& pdf, SIG_FMT) { return rewritten(pdf, 10, "/V(Li)", "/V(Wang)"); },
     contract({{1, "<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[10 0 R]>>>>"},
               {3, page("/Contents 4 0 R/Annots[8 0 R 10 0 R]")},
               {10, "<</Type/Annot/Subtype/Widget/FT/Tx/T(name)/V(Li)/Rect[0 0 9 9]/P 3 0 R>>"}})},
    {"annotation with a picture over the page",
     [](const std::string& pdf, SIG_FMT) { return annotated(pdf, "/Subtype/Stamp"); }},
    {"information annotation without a signature",
     [](const std::string& pdf, SIG_FMT) { return annotated(pdf, "/Subtype/VEMO:Inform"); }},
    {"vendor annotation that is no signature",
     [](const std::string& pdf, SIG_FMT) { return annotated(pdf, "/Subtype/VEMO:Annot/VEMOVer 3.0"); }},
    {"widget of no field", [](const std::string& pdf, SIG_FMT) { return annotated(pdf, "/Subtype/Widget/FT/Sig"); }},
    {"annotation removed",
     [](const std::string& pdf, SIG_FMT) { return rewritten(pdf, annotations_of_first_page(pdf), " 8 0 R", ""); }},
    {"annotations reordered",
     [](const std::string& pdf, SIG_FMT) {
         const int list = annotations_of_first_page(pdf);
         const std::string entries = object_text(pdf, list);
         return updated(pdf, {{{list, "[8 0 R " + replaced(entries.substr(1), " 8 0 R", "")}}});
     }},
    {"page tree swapped for a hidden one",
     [](const std::string& pdf, SIG_FMT) {
         const std::string annotations = " " + std::to_string(annotations_of_first_page(pdf)) + " 0 R";
         return updated(pdf, {{{1, replaced(object_text(pdf, 1), "/Pages 2 0 R", "/Pages 30 0 R")},
                               {30, "<</Type/Pages/Count 2/Kids[31 0 R 5 0 R]/MediaBox[0 0 300 300]>>"},
                               {31, "<</Type/Page/Parent 30 0 R/Contents 32 0 R/Annots" + annotations + ">>"},
                               {32, kForgedContent}}});
     }},
    {"pages reordered",
     [](const std::string& pdf, SIG_FMT) { return rewritten(pdf, 2, "[3 0 R 5 0 R]", "[5 0 R 3 0 R]"); }},
    {"page added",
     [](const std::string& pdf, SIG_FMT) {
         return updated(
             pdf, {{{2, replaced(replaced(object_text(pdf, 2), "5 0 R]", "5 0 R 30 0 R]"), "/Count 2", "/Count 3")},
                    {30, page("/Contents 32 0 R")},
                    {32, kForgedContent}}});
     }},
    {"reference that led nowhere when signed",
     [](const std::string& pdf, SIG_FMT) {
         return updated(pdf, {{{40, "<</Type/Annot/Subtype/Stamp/Rect[0 0 300 300]>>"}}});
     },
     contract({{3, page("/Contents 4 0 R/Annots[8 0 R 40 0 R]")}})},
    // The range is rewritten in place: a cryptographic check would fail too, but the range alone must already tell.
    {"range that does not start the file",
     [](const std::string& pdf, SIG_FMT format) {
         return with_range(pdf, format, [](auto a, auto b, auto c, auto d) { return range_text(a + 1, b - 1, c, d); });
     }},
    {"range that leaves more than the value unsigned",
     [](const std::string& pdf, SIG_FMT format) {
         return with_range(pdf, format, [](auto a, auto b, auto c, auto d) { return range_text(a, b - 2, c, d); });
     }},
    {"range whose second part overlaps the first",
     [](const std::string& pdf, SIG_FMT format) {
         return with_range(pdf, format, [](auto a, auto b, auto c, auto d) { return range_text(a, b, 1, c + d - 1); });
     }},
    {"range beyond the end",
     [](const std::string& pdf, SIG_FMT format) {
         return with_range(pdf, format, [](auto a, auto b, auto c, auto d) { return range_text(a, b, c, d + 9); });
     }},
    {"range of three numbers",
     [](const std::string& pdf, SIG_FMT format) {
         return with_range(pdf, format, [](auto a, auto b, auto c, auto) {
             return std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c);
         });
     }},
    {"no range at all",
     [](const std::string& pdf, SIG_FMT format) {
         const std::string key = format == SIG_FMT_STD ? "/ByteRange[" : "/SigRange[";
         return std::string(pdf).replace(pdf.rfind(key), key.size(), key.substr(0, key.size() - 2) + "X[");
     }},
    {"range of sums that overflow",
     [](const std::string& pdf, SIG_FMT format) {
         return with_range(pdf, format, [](auto a, auto b, auto c, auto) { return range_text(a, b, c, 4294967295); });
     }},
};

/// Signature wrapping: the signed bytes after the value move into a stream further on, and the range follows them.
/// What the range covers is still what was signed, but the signature dictionary that viewers read is a new one.
std::string wrapped(const std::string& pdf, SIG_FMT format) {
    const auto [numbers, numbers_end, range] = range_in(pdf, format);
    const auto second_part = static_cast<size_t>(range[2]);

    // The new dictionary ends like the old one, and is followed by the start of the stream that hides the old end.
    const size_t object_end = pdf.find("endobj", numbers) + 6;
    std::string dictionary_end = pdf.substr(second_part, object_end - second_part);
    const std::string stream_start = "\r\n99 0 obj\r\n<</Length " + std::to_string(range[3]) + ">>stream\r\n";
    const size_t moved_to = second_part + dictionary_end.size() + stream_start.size();
    std::string text = range_text(range[0], range[1], static_cast<int64_t>(moved_to), range[3]);
    text.resize(numbers_end - numbers, ' ');
    dictionary_end.replace(numbers - second_part, text.size(), text);
    const size_t shift = dictionary_end.size() + stream_start.size();
    std::string forged = pdf.substr(0, second_part) + dictionary_end + stream_start + pdf.substr(second_part) +
                         "\r\nendstream\r\nendobj\r\n";

    // A table of the last update again, with the objects that moved, and the stream.
    const size_t table = pdf.rfind("\nxref") + 1;
    const size_t trailer = pdf.find("trailer", table);
    std::istringstream old_table(pdf.substr(table + 4, trailer - table - 4));
    std::string new_table = "xref\r\n";
    for (int64_t first = 0, count = 0; old_table >> first >> count;) {
        new_table += std::to_string(first) + " " + std::to_string(count) + "\r\n";
        for (int64_t i = 0; i < count; ++i) {
            int64_t offset = 0;
            int generation = 0;
            std::string kind;
            old_table >> offset >> generation >> kind;
            if (kind == "n" && static_cast<size_t>(offset) >= second_part)
                offset += static_cast<int64_t>(shift);
            new_table +=
                platform::formatted("%010lld %05d %s\r\n", static_cast<long long>(offset), generation, kind.c_str());
        }
    }
    const size_t new_table_at = forged.size();
    const std::string old_trailer = pdf.substr(trailer, pdf.find("startxref", trailer) - trailer);
    forged += new_table + platform::formatted("99 1\r\n%010zu 00000 n\r\n", second_part + dictionary_end.size() + 2) +
              replaced(old_trailer, "/Size ", "/Size 100/Old ") + "startxref\r\n" + std::to_string(new_table_at) +
              "\r\n%%EOF\r\n";
    return forged;
}

TEST(Tampering, AWrappedSignatureIsBrokenThoughItsValueIsSound) {
    for (const SIG_FMT format : kFormats) {
        SCOPED_TRACE(format);
        const std::string forged = wrapped(signed_pdf(contract(), {format}), format);
        EXPECT_EQ(run({"qpdf", "--check", write_file("wrapped.pdf", forged)}).status, 0);
        const std::vector<FoundSignature> found = Validation(forged).signatures();
        ASSERT_EQ(found.size(), 1U);
        EXPECT_TRUE(has_sound_value(forged, found[0]));
        EXPECT_EQ(found[0].state, PDFValidator::kStateBroken);
        EXPECT_EQ(found[0].update_code, 300U);
    }
}

TEST(Tampering, NoChangeAfterSigningPassesInEitherFormat) {
    for (const SIG_FMT format : kFormats) {
        for (const Tampering& tampering : kTamperings) {
            SCOPED_TRACE(tampering.name + " "s + std::to_string(format));
            const std::string pdf = signed_pdf(tampering.source.empty() ? contract() : tampering.source, {format});
            Validation validation(tampering.edit(pdf, format));
            // A file that cannot be read is refused as a whole.
            if (validation.code != 0)
                continue;
            // A signature that the change brings in and that cannot be read counts as one more, which fails.
            const std::vector<FoundSignature> found = validation.signatures();
            ASSERT_GE(found.size(), 1U);
            for (const FoundSignature& signature : found)
                EXPECT_FALSE(signature.is_unchanged()) << signature.state << " " << signature.update_code;
        }
    }
}

TEST(Tampering, UpdatesThatShowNothingElsePass) {
    for (const SIG_FMT format : kFormats) {
        SCOPED_TRACE(format);
        const std::string pdf = signed_pdf(contract(), {format});
        for (const std::string& update : {rewritten(pdf, 9, "(Contract)", "(Signed contract)"),
                                          updated(pdf, {{{30, "<</Title(New)>>"}}, "/Root 1 0 R/Info 30 0 R"}),
                                          updated(pdf, {{{30, "<</Left(behind by a writer)>>"}}})}) {
            const std::vector<FoundSignature> found = Validation(update).signatures();
            ASSERT_EQ(found.size(), 1U);
            EXPECT_EQ(found[0].state, PDFValidator::kStateUpdated);
            EXPECT_EQ(found[0].update_code, 0U);
            EXPECT_TRUE(has_sound_value(update, found[0]));
        }
    }
}

struct Layout {
    const char* name;
    std::function<std::string(std::string)> edit;
};

const Layout kIrregularLayouts[] = {
    {"a comment between two subsections", [](std::string t) { return replaced(t, "\n9 1\n", "\n% more\n9 1\n"); }},
    {"a blank line between two subsections", [](std::string t) { return replaced(t, "\n9 1\n", "\n\n9 1\n"); }},
    {"a comment between a header and its entries", [](std::string t) { return replaced(t, "9 1\n", "9 1\n%\n"); }},
    {"a comment after a header on its line", [](std::string t) { return replaced(t, "9 1\n", "9 1 %\n"); }},
    {"a blank line after xref", [](std::string t) { return replaced(t, "xref\n", "xref\n\n"); }},
    {"startxref at a comment before xref", [](std::string t) { return "% table\n" + t; }},
    {"startxref at a line end before xref", [](std::string t) { return "\n" + t; }},
    {"an entry that ends with two line feeds",
     [](std::string t) { return replaced(t, "n \ntrailer", "n\n\ntrailer"); }},
    {"an entry of 19 bytes", [](std::string t) { return replaced(t, "n \ntrailer", "n\ntrailer"); }},
    {"a string in key position of the trailer", [](std::string t) { return replaced(t, "<</Root", "<<(x)/Root"); }},
    {"a number in key position of the trailer", [](std::string t) { return replaced(t, "<</Root", "<<0/Root"); }},
    {"a comment in the trailer", [](std::string t) { return replaced(t, "/Info 9 0 R", "/Info 9 0 R%\n"); }},
    {"a comment before the trailer's dictionary",
     [](std::string t) { return replaced(t, "trailer\n", "trailer\n%\n"); }},
    {"a comment before startxref", [](std::string t) { return replaced(t, ">>\nstartxref", ">>\n%\nstartxref"); }},
    {"a comment after startxref", [](std::string t) { return replaced(t, "startxref\n", "startxref\n%\n"); }},
};

TEST(Tampering, AnUpdateAfterASignatureIsJudgedOnlyWhenItsTableIsLaidOutExactly) {
    for (const SIG_FMT format : kFormats) {
        const std::string pdf = signed_pdf(hidden_twin_source(), {format});
        SCOPED_TRACE(format);
        const std::vector<FoundSignature> honest = Validation(info_rewritten(pdf, std::identity())).signatures();
        ASSERT_EQ(honest.size(), 1U);
        EXPECT_EQ(honest[0].update_code, 0U);

        for (const Layout& layout : kIrregularLayouts) {
            Validation validation(info_rewritten(pdf, layout.edit));
            // Some are misread so badly that the file is refused as a whole.
            if (validation.code != 0)
                continue;
            const std::vector<FoundSignature> found = validation.signatures();
            ASSERT_EQ(found.size(), 1U) << layout.name;
            EXPECT_EQ(found[0].state, PDFValidator::kStateUpdated) << layout.name;
            EXPECT_EQ(found[0].update_code, 300U) << layout.name;
        }

        // Some viewers drop the entries from /Size on.
        const int size = target_of(pdf, "/Size");
        const std::string beyond = info_rewritten(
            pdf,
            [&](std::string t) {
                return replaced(t, "/Size " + std::to_string(size + 1), "/Size " + std::to_string(size));
            },
            {{{size, "<</Title(Signed contract)>>"}}, "/Root 1 0 R/Info " + std::to_string(size) + " 0 R"});
        EXPECT_EQ(Validation(beyond).signatures().at(0).update_code, 300U);
    }
}

/// What a validator says of the signature whose signed part ends first.
/// The earliest signature that has a signed range: one that cannot be read has none.
FoundSignature earliest(const std::string& pdf, size_t expected_count) {
    const std::vector<FoundSignature> found = Validation(pdf).signatures();
    if (found.size() != expected_count)
        throw std::runtime_error("found " + std::to_string(found.size()) + " signatures");
    return *std::find_if(found.begin(), found.end(),
                         [](const FoundSignature& signature) { return signature.range[1]; });
}

const std::string kAppearance =
    pdf_stream("BT /F 18 Tf 30 250 Td (Pay 900 yuan) Tj ET",
               "/Type/XObject/Subtype/Form/BBox[0 0 300 300]/Resources<</Font<</F 7 0 R>>>>");

TEST(Tampering, AFurtherSignatureMayBringInItsOwnFieldAndPicturesOnly) {
    const auto widget = [](const std::string& entries) {
        return "<</Type/Annot/Subtype/Widget" + entries + "/Rect[0 0 300 300]/P 3 0 R/AP<</N 31 0 R>>>>";
    };
    const struct {
        const char* name;
        Forgery forgery;
        size_t signatures = 2;
    } cases[] = {
        {"a text field with a value of its own",
         {.objects = {{30, widget("/FT/Tx/T(amount)/V(900 yuan)")}, {31, kAppearance}},
          .annotations = " 30 0 R",
          .fields = " 30 0 R"}},
        {"a choice field",
         {.objects = {{30, widget("/FT/Ch/T(amount)/Opt[(900)]/V(900)")}, {31, kAppearance}},
          .annotations = " 30 0 R",
          .fields = " 30 0 R"}},
        {"a button",
         {.objects = {{30, widget("/FT/Btn/T(agreed)/V/Yes/AS/Yes")}, {31, kAppearance}},
          .annotations = " 30 0 R",
          .fields = " 30 0 R"}},
        {"a second signature field without a value",
         {.objects = {{30, widget("/FT/Sig/T(witness)")}, {31, kAppearance}},
          .annotations = " 30 0 R",
          .fields = " 30 0 R"}},
        {"a text field whose widget is its kid",
         {.objects = {{29, "<</FT/Tx/T(amount)/V(900 yuan)/Kids[30 0 R]>>"},
                      {30, widget("/Parent 29 0 R")},
                      {31, kAppearance}},
          .annotations = " 30 0 R",
          .fields = " 29 0 R"}},
        {"a text field on the second page",
         {.objects = {{30,
                       "<</Type/Annot/Subtype/Widget/FT/Tx/T(amount)/V(900 yuan)/Rect[0 0 300 300]/P 5 0 R"
                       "/AP<</N 31 0 R>>>>"},
                      {31, kAppearance}},
          .fields = " 30 0 R",
          .more =
              [](PdfObjects& objects, int, int) {
                  objects[32] = "[30 0 R]";
                  objects[5] = "<</Type/Page/Parent 2 0 R/Contents 6 0 R/Annots 32 0 R>>";
              }}},
        // It counts as a third signature, one that fails.
        {"a vendor signature that yields no record",
         {.objects = {{30,
                       "<</Type/Annot/Subtype/VEMO:Annot/VEMOVer 2.0/SigValue<00>/Rect[0 0 300 300]"
                       "/AP<</N 31 0 R>>>>"},
                      {31, kAppearance}},
          .annotations = " 30 0 R"},
         3},
    };
    for (const SIG_FMT first : kFormats) {
        for (const SIG_FMT second : kFormats) {
            SCOPED_TRACE(std::to_string(first) + " then " + std::to_string(second));
            const std::string pdf = signed_pdf(contract(), {first});
            EXPECT_EQ(earliest(forged(pdf, {.format = second}), 2).update_code, 0U);
            const std::string picture = "<</Type/Annot/Subtype/VEMO:Inform/Rect[0 0 99 99]/AP<</N 31 0 R>>>>";
            EXPECT_EQ(earliest(forged(pdf, {.format = second,
                                            .objects = {{30, picture}, {31, kAppearance}},
                                            .annotations = " 30 0 R"}),
                               2)
                          .update_code,
                      0U);
            for (const auto& c : cases) {
                Forgery forgery = c.forgery;
                forgery.format = second;
                EXPECT_EQ(earliest(forged(pdf, forgery), c.signatures).update_code, 300U) << c.name;
            }
        }
    }
}

TEST(Tampering, AFieldThatWasHiddenWhenSignedStaysHidden) {
    const std::string source =
        contract({{1, "<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[10 0 R]>>>>"},
                  {3, page("/Contents 4 0 R/Annots[8 0 R 10 0 R]")},
                  {10,
                   "<</Type/Annot/Subtype/Widget/FT/Sig/T(prepared)/F 2/Rect[0 0 0 0]/OC 12 0 R/P 3 0 R"
                   "/AP<</N 11 0 R>>>>"},
                  {11, kAppearance},
                  {12, "<</Type/OCG/Name(hidden)>>"}});
    const struct {
        const char* name;
        std::function<std::string(std::string)> edit;
        unsigned code;
    } cases[] = {
        {"still hidden", [](std::string field) { return replaced(field, "/F 2", "/F 6"); }, 0},
        {"shown", [](std::string field) { return replaced(field, "/F 2", "/F 4"); }, 300},
        {"shown by dropping its flags", [](std::string field) { return replaced(field, "/F 2", ""); }, 300},
        // These two were refused before flags were looked at.
        {"moved off its layer", [](std::string field) { return replaced(field, "/OC 12 0 R", ""); }, 300},
        {"grown from an empty rectangle",
         [](std::string field) { return replaced(field, "[0 0 0 0]", "[0 0 300 300]"); }, 300},
    };
    for (const SIG_FMT format : kFormats) {
        const std::string pdf = signed_pdf(source, {format});
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name + " "s + std::to_string(format));
            EXPECT_EQ(earliest(forged(pdf, {.field = 10, .field_edit = c.edit}), 2).update_code, c.code);
        }
    }
}

TEST(Tampering, ASignatureThatAnEarlierRevisionHeldIsFoundAndFails) {
    const auto rewrite_content = [](PdfObjects& objects) { objects[4] = kForgedContent; };
    for (const SIG_FMT format : kFormats) {
        SCOPED_TRACE(format);
        const std::string pdf = signed_pdf(contract(), {format});
        const int honest = signature_object(pdf, format);
        const std::string reference = " " + std::to_string(honest) + " 0 R";
        const Forgery forgeries[] = {
            // Its widget, with the handwriting, stays on the page.
            {.format = format,
             .more =
                 [&](PdfObjects& objects, int annotations, int fields) {
                     rewrite_content(objects);
                     const int list = format == SIG_FMT_STD ? fields : annotations;
                     objects[list] =
                         replaced(objects.contains(list) ? objects[list] : object_text(pdf, list), reference, "");
                 }},
            {.format = format,
             .more =
                 [&](PdfObjects& objects, int, int) {
                     rewrite_content(objects);
                     objects[honest] = "<</Type/Annot/Subtype/Stamp/Rect[40 60 140 120]>>";
                 }},
        };
        for (const Forgery& forgery : forgeries) {
            const FoundSignature found = earliest(forged(pdf, forgery), 2);
            EXPECT_FALSE(found.is_unchanged()) << found.state << " " << found.update_code;
        }
    }

    // Only pages list it, as no form does.
    std::string unlisted = signed_pdf(contract());
    const int fields = target_of(object_text(unlisted, target_of(object_text(unlisted, 1), "/AcroForm ")), "/Fields");
    const std::string list = object_text(unlisted, fields);
    unlisted.replace(unlisted.rfind(list), list.size(), "[" + std::string(list.size() - 2, ' ') + "]");
    EXPECT_EQ(earliest(unlisted, 1).state, PDFValidator::kStateBroken);
}

// Nodes of the page tree before the page that was signed, one that is neither a page nor a list of pages and one that
// is missing, hide neither that page nor its signature once an update drops it.
TEST(Tampering, ASignatureAfterAPageTreeNodeOfNoKindIsFoundWhenDropped) {
    const std::string tree =
        "<</Type/Pages/Count 2/Kids[3 0 R 10 0 R 11 0 R 5 0 R]/MediaBox[0 0 300 300]"
        "/Resources<</Font<</F 7 0 R>>>>>>";
    const std::string second = signed_pdf(contract({{2, tree}, {10, "<</Parent 2 0 R/Kids[]/Count 0>>"}}),
                                          {.format = SIG_FMT_VEMO2, .page = 2});
    const std::string honest = " " + std::to_string(signature_object(second, SIG_FMT_VEMO2)) + " 0 R";
    const int annotations = target_of(object_text(second, 5), "/Annots");
    const std::string stripped =
        updated(second, {{{4, kForgedContent}, {annotations, replaced(object_text(second, annotations), honest, "")}}});
    const std::vector<FoundSignature> found = Validation(forged(stripped, {})).signatures();
    ASSERT_EQ(found.size(), 2U);
    EXPECT_EQ(std::count_if(found.begin(), found.end(), [](auto& s) { return !s.is_unchanged(); }), 1);
}

// The walk of older revisions reads only what their updates changed: a signature dropped under a branch of the page
// tree is found however many updates lie between, and whether or not another signature follows.
TEST(Tampering, ASignatureDroppedUnderABranchIsFoundAcrossManyUpdates) {
    const std::string tree =
        "<</Type/Pages/Count 2/Kids[10 0 R 5 0 R]/MediaBox[0 0 300 300]/Resources<</Font<</F 7 0 R>>>>>>";
    const std::string source = contract({{2, tree}, {10, "<</Type/Pages/Parent 2 0 R/Kids[3 0 R]/Count 1>>"}});
    for (const int page : {1, 2}) {
        SCOPED_TRACE(page);
        std::string pdf = signed_pdf(source, {.format = SIG_FMT_VEMO2, .page = page});
        const std::string honest = " " + std::to_string(signature_object(pdf, SIG_FMT_VEMO2)) + " 0 R";
        for (int i = 0; i < 3; ++i)
            pdf = signed_pdf(pdf, {.page = 3 - page});
        const int annotations = target_of(object_text(pdf, page == 1 ? 3 : 5), "/Annots");
        const std::string stripped =
            updated(pdf, {{{4, kForgedContent}, {annotations, replaced(object_text(pdf, annotations), honest, "")}}});
        for (const std::string& forgery : {stripped, signed_pdf(stripped, {.page = 3 - page})}) {
            const std::vector<FoundSignature> found = Validation(forgery).signatures();
            const auto vendor =
                std::find_if(found.begin(), found.end(), [](auto& s) { return s.format == SIG_FMT_VEMO2; });
            ASSERT_NE(vendor, found.end());
            EXPECT_FALSE(vendor->is_unchanged());
        }
    }
}

// A signature that a field beneath the form's own fields held, or a widget that only a page lists, is found once an
// update takes it away, though the field or the widget that leads to it stays as it was.
TEST(Tampering, ASignatureTakenAwayBeneathAnUnchangedFieldIsFound) {
    const std::string value =
        "<</Type/Sig/Filter/Adobe.PPKLite/SubFilter/adbe.pkcs7.detached/ByteRange[0 10 20 30]/Contents<00>>>";
    const std::string form = "<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[20 0 R]>>>>";
    const std::string kid = "<</FT/Sig/T(inner)/Parent 20 0 R/V 22 0 R>>";
    const struct {
        const char* name;
        PdfObjects source;
        PdfUpdate drop;
    } cases[] = {
        {"a kid of a field loses its value",
         {{1, form}, {20, "<</T(group)/Kids[21 0 R]>>"}, {21, kid}, {22, value}},
         {{{21, "<</FT/Sig/T(inner)/Parent 20 0 R>>"}}}},
        {"a kid is taken off a list of kids of its own",
         {{1, form}, {20, "<</T(group)/Kids 23 0 R>>"}, {21, kid}, {22, value}, {23, "[21 0 R]"}},
         {{{23, "[]"}}}},
        {"the value of a kid is freed",
         {{1, form}, {20, "<</T(group)/Kids[21 0 R]>>"}, {21, kid}, {22, value}},
         {.freed = {22}}},
        {"the value of a widget that no form lists is freed",
         {{3, page("/Contents 4 0 R/Annots[8 0 R 21 0 R]")},
          {21, "<</Type/Annot/Subtype/Widget/FT/Sig/T(inner)/V 22 0 R/Rect[0 0 0 0]/P 3 0 R>>"},
          {22, value}},
         {.freed = {22}}},
        {"the value of a kid whose widget a page lists is freed",
         {{1, form},
          {3, page("/Contents 4 0 R/Annots[8 0 R 24 0 R]")},
          {20, "<</T(group)/Kids[21 0 R]>>"},
          {21, "<</FT/Sig/T(inner)/Parent 20 0 R/V 22 0 R/Kids[24 0 R]>>"},
          {22, value},
          {24, "<</Type/Annot/Subtype/Widget/Parent 21 0 R/Rect[0 0 0 0]/P 3 0 R>>"}},
         {.freed = {22}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dropped = updated(contract(c.source), c.drop);
        const std::vector<FoundSignature> found = Validation(signed_pdf(dropped)).signatures();
        EXPECT_EQ(found.size(), 2U);
        EXPECT_EQ(std::count_if(found.begin(), found.end(), [](auto& s) { return !s.is_unchanged(); }), 1);
    }
}

// Pages that share one long list of annotations make a page tree far larger than the file: such a document is
// refused, for a walk that stopped part way could leave a dropped signature unseen.
TEST(Tampering, APageTreeLargerThanTheFileIsRefusedRatherThanReadInPart) {
    constexpr int kPages = 1300;
    constexpr int kFirstPage = 100;
    constexpr int kList = 20;
    std::string kids;
    std::string annotations;
    PdfObjects objects{{kList, ""}};
    for (int page = 0; page < kPages; ++page) {
        kids += " " + std::to_string(kFirstPage + page) + " 0 R";
        objects[kFirstPage + page] =
            "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 300]/Annots " + std::to_string(kList) + " 0 R>>";
    }
    for (int i = 0; i < 1000; ++i)
        annotations += " 21 0 R";
    objects[kList] = "[" + annotations + "]";
    objects[21] = "<</Type/Annot/Subtype/Square/Rect[0 0 1 1]>>";
    objects[2] = "<</Type/Pages/Count " + std::to_string(kPages) + "/Kids[" + kids + "]>>";
    const std::string pdf = contract(objects);
    ASSERT_LT(pdf.size(), 200'000U);
    EXPECT_EQ(Validation(pdf).code, PDFSigError::kDamaged);
}

TEST(Tampering, ASignatureWrittenUnderTheNumberOfAnOlderOneDoesNotStand) {
    // The attacker's signature covers the whole file, so no update follows it; the honest one is in no revision now.
    for (const SIG_FMT format : kFormats) {
        SCOPED_TRACE(format);
        const std::string pdf = signed_pdf(contract(), {format});
        const int honest = signature_object(pdf, format);
        const int next = target_of(pdf, "/Size");
        const int taken = format == SIG_FMT_STD ? target_of(object_text(pdf, honest), "/V ") : honest;
        const Forgery forgery{.format = format,
                              .more =
                                  [&](PdfObjects& objects, int annotations, int fields) {
                                      objects[4] = kForgedContent;
                                      objects[taken] = objects[format == SIG_FMT_STD ? next + 1 : next];
                                      for (const int unchanged : {next, next + 1, annotations, fields, 1})
                                          objects.erase(unchanged);
                                  },
                              .sign = [](std::string_view bytes) { return pkcs7_signature(bytes); },
                              .time = format == SIG_FMT_STD ? "D:20261229100000+08'00'" : "2026-12-29 10:00:00"};
        const std::vector<FoundSignature> found = Validation(forged(pdf, forgery)).signatures();
        ASSERT_EQ(found.size(), 1U);
        EXPECT_EQ(found[0].state, PDFValidator::kStateBroken);
    }
}

TEST(Tampering, AFurtherSignatureMustNotChangeTheFontsOfOlderFields) {
    const std::string source =
        contract({{1, "<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[10 0 R]/DR<</Font<</Helv 7 0 R>>>>>>>>"},
                  {3, page("/Contents 4 0 R/Annots[8 0 R 10 0 R]")},
                  {10, "<</Type/Annot/Subtype/Widget/FT/Tx/T(name)/V(Li)/DA(/Helv 9 Tf)/Rect[0 0 90 20]/P 3 0 R>>"}});
    const std::string twice = signed_pdf(signed_pdf(source));
    EXPECT_EQ(Validation(twice).signatures().at(0).update_code, 0U);

    // The second update is changed in place, so that it still ends with its signature.
    std::string forged = twice;
    forged.replace(forged.rfind("/Helv 7 0 R"), 11, "/Helv 4 0 R");
    const std::vector<FoundSignature> found = Validation(forged).signatures();
    ASSERT_EQ(found.size(), 2U);
    EXPECT_EQ(found[0].update_code, 300U);
}

/// How many signatures pdfsig finds sound.
size_t valid_in_pdfsig(const std::string& pdf) {
    const std::string output = run({"pdfsig", "-nocert", write_file("checked.pdf", pdf)}).output;
    size_t count = 0;
    for (size_t at = output.find("Signature is Valid"); at != std::string::npos;
         at = output.find("Signature is Valid", at + 1))
        ++count;
    return count;
}

TEST(Tampering, BytesThatEveryReaderPassesOverAfterTheEndAreNoChange) {
    const struct {
        const char* name;
        std::string tail;
        bool is_passed_over;
    } cases[] = {
        {"a comment line", "% written by a mail gateway\n", true},
        {"a second end mark", "%%EOF\n", true},
        {"end marks and comments with other line ends", "\r\n%%EOF\r\n%\r%%EOF", true},
        {"a comment without a line end", "%%EOF seen", true},
        {"padding", std::string("\0 \t\n\f", 5), true},
        {"a word", "garbage\n", false},
        {"a table without startxref", "xref\n0 1\n0000000000 65535 f \ntrailer\n<</Size 1>>\n", false},
        {"startxref in a comment", "% startxref\n", false},
        {"startxref pointing back", "startxref\n0\n%%EOF\n", false},
        {"an object in a comment", "% 4 0 obj\n", false},
        {"a trailer in a comment", "%trailer<</Root 2 0 R>>\n", false},
        {"a stream in a comment", "%stream\n", false},
        {"an object", "4 0 obj\n(Pay 900 yuan)\nendobj\n", false},
        {"a tail longer than readers look back", std::string(961, '%') + "\n", false},
    };
    for (const SIG_FMT format : kFormats) {
        const std::string pdf = signed_pdf(contract(), {format});
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name + " "s + std::to_string(format));
            const std::string tailed = pdf + c.tail;
            Validation validation(tailed);
            if (!c.is_passed_over) {
                const std::vector<FoundSignature> found =
                    validation.code == 0 ? validation.signatures() : std::vector<FoundSignature>();
                EXPECT_TRUE(std::none_of(found.begin(), found.end(), [](auto& s) { return s.is_unchanged(); }));
                continue;
            }
            ASSERT_EQ(validation.code, 0U);
            const std::vector<FoundSignature> found = validation.signatures();
            ASSERT_EQ(found.size(), 1U);
            EXPECT_EQ(found[0].state, PDFValidator::kStateUpdated);
            EXPECT_EQ(found[0].update_code, 0U);
            if (format == SIG_FMT_STD) {
                EXPECT_EQ(valid_in_pdfsig(tailed), 1U);
            }
            // A further signer signs such a file as it is, and both stand.
            const std::vector<FoundSignature> countersigned = Validation(signed_pdf(tailed, {format})).signatures();
            ASSERT_EQ(countersigned.size(), 2U);
            EXPECT_TRUE(countersigned[0].is_unchanged() && countersigned[1].is_unchanged());
        }
    }
}

}  // namespace
