/*
 * Signs variants of a small contract in the standard and the vendor format and checks the outcome
 * through the library and through independent programs. Most tests take finished bytes from
 * signed_pdf(); those about codes, rooms and saving drive a Signing step by step. Validation reads
 * the signatures back, while qpdf judges the file's structure, mutool shows single objects, pdfsig
 * verifies standard signatures and openssl recomputes digests. Many expected object numbers and
 * offsets follow from the nine objects of contract(), so a change there moves them too.
 */
#include <gmock/gmock.h>

#include <fstream>
#include <utility>

#include "crypto/digest.h"
#include "platform/clock.h"
#include "support/files.h"
#include "support/home.h"
#include "support/pdf_signing.h"
#include "support/pdf_source.h"
#include "support/programs.h"

using namespace support;
using namespace std::string_literals;
using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

namespace {

constexpr SIG_FMT kFormats[] = {SIG_FMT_STD, SIG_FMT_VEMO2};

// Goes on one character after each hit, so overlapping occurrences count as well: "aa" is twice in
// "aaa".
size_t count_of(const std::string& text, std::string_view part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// qpdf also returns a status other than 0 for mere warnings, so a file that it has to repair fails
// here.
void expect_well_formed(const std::string& pdf, const std::string& password = "") {
    const Finished check = run({"qpdf", "--password=" + password, "--check", write_file("checked.pdf", pdf)});
    EXPECT_EQ(check.status, 0) << check.output << check.errors;
}

/// What another parser finds at a path such as "pages/1/Annots".
std::string shown(const std::string& pdf, const std::string& path) {
    return run({"mutool", "show", "-g", write_file("shown.pdf", pdf), path}).output;
}

std::string pdfsig(const std::string& pdf) {
    return run({"pdfsig", "-nocert", write_file("signed.pdf", pdf)}).output;
}

// Expects the signatures from oldest to newest: the last covers the whole file and has state 0,
// the others have state 1 because permitted updates follow them. A wrong count ends only this
// function, and the calling test goes on.
void expect_all_stand(const std::string& pdf, size_t count, const char* password = nullptr) {
    const std::vector<FoundSignature> found = Validation(pdf, SIG_FMT_ALL, password).signatures();
    ASSERT_EQ(found.size(), count);
    for (const FoundSignature& signature : found) {
        EXPECT_EQ(signature.state, &signature == &found.back() ? 0 : 1);
        EXPECT_EQ(signature.update_code, 0U);
        EXPECT_TRUE(has_sound_value(pdf, signature));
    }
}

std::string encrypted(const std::string& pdf, std::vector<std::string> options) {
    // With a fixed identifier the file key follows from the passwords alone.
    options.insert(options.begin(), {"qpdf", "--static-id", "--allow-weak-crypto", "--encrypt"});
    // The options begin with the user password, the owner password and the key length, as
    // --encrypt expects them; "--" ends that group, and the last "-" sends the file to standard
    // output.
    options.insert(options.end(), {"--", write_file("plain.pdf", pdf), "-"});
    return run(options).output;
}

TEST(PdfSigning, ThreeSignaturesStandInEveryOrderOfFormats) {
    constexpr SIG_FMT S = SIG_FMT_STD;
    constexpr SIG_FMT V = SIG_FMT_VEMO2;
    for (const std::array<SIG_FMT, 3>& formats : {std::array{S, S, S}, {V, V, V}, {S, V, S}, {V, S, V}}) {
        SCOPED_TRACE(testing::PrintToString(formats));
        std::string pdf = contract();
        for (int i = 0; i < 3; ++i) {
            // Kept to show that signing only appends. An earlier signature covers these bytes at
            // their offsets, and moving one of them would break it.
            const std::string source = pdf;
            pdf = signed_pdf(source, {formats[i], 1 + i % 2});
            ASSERT_TRUE(pdf.starts_with(source));
        }
        expect_well_formed(pdf);
        expect_all_stand(pdf, 3);
        // pdfsig finds only the standard signatures: two for S, V, S, one for V, S, V and none for
        // three vendor signatures.
        EXPECT_EQ(count_of(pdfsig(pdf), "Signature is Valid"), std::count(formats.begin(), formats.end(), S));
        // The pages alternate 1, 2, 1 when signing and are counted from zero when read, so the
        // second signature is on page 1.
        EXPECT_EQ(Validation(pdf).signatures()[1].page, 1);
    }
}

TEST(PdfSigning, AwkwardSourcesKeepAllTheyHadAndTakeSeveralSignatures) {
    const std::string field = "<</Type/Annot/Subtype/Widget/FT/Tx/T(name)/V(Li)/Rect[0 0 9 9]>>";
    // The form is put directly behind the key, so a reference needs the leading space that " 11 0
    // R" has, while a dictionary does not.
    const auto catalog = [](const std::string& form) { return "<</Type/Catalog/AcroForm" + form + "/Pages 2 0 R>>"; };
    const auto page = [](const std::string& entries) { return "<</Type/Page/Parent 2 0 R" + entries + ">>"; };
    // Each case gives a path for mutool and a pattern that must occur in what mutool finds there
    // after three signatures. An array that two pages share, for example, must stay empty as
    // object 10, or a signature on one page would show on the other. Object 14 must still be null
    // although signing adds objects, so numbers that the source merely refers to are not free. In
    // the case with strings and comments, "/Annots" and "endobj" also stand where they mean
    // nothing, and the real key is spelt /Ann#6Fts.
    const struct {
        const char* name;
        std::string pdf;
        const char* path;  ///< that must still lead to what it led to, if its list did not grow in front
        const char* kept;
    } cases[] = {
        {"dictionaries in /Annots",
         contract({{3, page("/Annots[<</Subtype/Link/Border[0 0 0]/Rect[1 1 9 9]/A<</S/URI/URI(a]b>>)>>>> 8 0 R]")}}),
         "pages/1/Annots", R"(/URI\(a\]b>>\)>>>> ?8 0 R\])"},
        {"syntax in strings and comments",
         contract({{3, page("/X(endobj >> \\) /Annots[)%endobj >> (\n/Ann#6Fts[8 0 R]/Y<</Annots[1]>>")}}),
         "pages/1/Annots", R"( 8 0 R\])"},
        {"one array for two pages", contract({{3, page("/Annots 10 0 R")}, {5, page("/Annots 10 0 R")}, {10, "[]"}}),
         "10", R"(obj \[\])"},
        {"/Annots null", contract({{3, page("/Annots null/Contents 4 0 R")}}), "pages/1/Contents", "^4 0 obj"},
        // An object that is not there is null.
        {"/Annots of no object", contract({{3, page("/Annots 40 0 R/Contents 4 0 R")}}), "pages/1/Contents",
         "^4 0 obj"},
        {"/Fields of no object", contract({{1, catalog("<</Fields 40 0 R/DA(/F 0 Tf)>>")}}), "Root/AcroForm",
         R"(/DA\(/F 0 Tf\))"},
        {"form in the catalog", contract({{1, catalog("<</Fields[10 0 R]/DA(/F 0 Tf)>>")}, {10, field}}),
         "Root/AcroForm", R"( 10 0 R\]/DA)"},
        {"form with other flags",
         contract({{1, catalog(" 11 0 R")}, {10, field}, {11, "<</SigFlags 0/Fields[10 0 R]>>"}}), "Root/AcroForm",
         R"( 10 0 R\]/SigFlags 3>>)"},
        {"form without fields", contract({{1, catalog(" 11 0 R")}, {11, "<</DA(/F 0 Tf)>>"}}), "Root/AcroForm",
         "/DA.*/Fields"},
        {"fields that are also a page's annotations",
         contract({{1, catalog("<</Fields 11 0 R>>")}, {5, page("/Annots 11 0 R")}, {10, field}, {11, "[10 0 R]"}}),
         "11", R"(obj \[10 0 R\])"},
        {"generations",
         updated("", {.objects = contract_objects({{2, "<</Type/Pages/Count 1/Kids[3 2 R]/MediaBox[0 0 300 300]>>"},
                                                   {3, page("/Annots[8 1 R]")},
                                                   {5, page("")}}),
                      .trailer = "/Root 1 3 R",
                      .generations = {{1, 3}, {3, 2}, {8, 1}}}),
         "pages/1/Annots/*/Contents", "A note"},
        {"kids in an array of their own",
         contract({{2, "<</Type/Pages/Count 2/Kids 10 0 R/MediaBox[0 0 300 300]>>"}, {10, "[3 0 R 5 0 R]"}}),
         "pages/1/Annots", R"( 8 0 R\])"},
        {"references beyond the last object", contract({{5, page("/A 10 0 R/B 14 0 R/C 30 0 R/D 41 0 R")}}),
         "pages/2/B", "null"},
        {"a page that ends its revision",
         contract(
             {{2, "<</Type/Pages/Count 2/Kids[3 0 R 10 0 R]/MediaBox[0 0 300 300]>>"}, {10, page("/Contents 6 0 R")}}),
         "pages/2/Contents", "^6 0 obj"},
        {"a turn that is no quarter", contract({{3, page("/Rotate 45/Contents 4 0 R/Annots[8 0 R]")}}),
         "pages/1/Rotate", "^45"},
        {"a dictionary in the trailer", updated(contract(), {{{9, "<<>>"}}, "/X<</Y<</Z 1>>>>/Root 1 0 R"}),
         "pages/1/Annots", R"( 8 0 R\])"},
    };
    for (const auto& c : cases) {
        for (const SIG_FMT first : kFormats) {
            SCOPED_TRACE(c.name + " "s + std::to_string(first));
            // The middle signature takes the default format, the standard one, and the outer is a
            // vendor signature. So pdfsig counts two below if the first is standard too, and
            // otherwise one.
            const std::string pdf = signed_pdf(signed_pdf(signed_pdf(c.pdf, {first})), {SIG_FMT_VEMO2});
            expect_well_formed(pdf);
            expect_all_stand(pdf, 3);
            EXPECT_THAT(shown(pdf, c.path), ContainsRegex(c.kept));
            EXPECT_EQ(count_of(pdfsig(pdf), "Signature is Valid"), first == SIG_FMT_STD ? 2 : 1);
        }
    }
}

// The entry of object 20 in the older table is spoilt, and the newer table lists only objects 1 to
// 9. What still tells of the higher numbers is /Size, which updated() keeps at 21. New objects
// must start from there, which makes the annotation object 23; counting on from 9 could in time
// give number 20 away while an older revision still holds it.
TEST(PdfSigning, NumbersOfAnUnreadableOlderTableAreNotReused) {
    const std::string old = replaced(contract({{20, "(still alive)"}}), "20 1\n0", "20 1\nx");
    const std::string pdf = signed_pdf(updated(old, {contract_objects()}), {SIG_FMT_VEMO2});
    EXPECT_EQ(object_with(pdf, "/VEMO:Annot"), 23);
}

TEST(PdfSigning, TheVendorFormatIsWrittenByteForByte) {
    const std::string source = contract({}, "/ID[(a\\)b)<01>]");
    // Each setting has a form of its own in the expected text: the time is written in hex as
    // <32303A>, the two bytes of the note as the decimal numbers 1 and 200, and an alpha of 80 as
    // 0.800000.
    const std::string pdf = signed_pdf(source, {.format = SIG_FMT_VEMO2, .page = -2, .adjust = [](PDFSigner& signer) {
                                                    signer.setExternalTime("20:", 3);
                                                    signer.setExtendNote("\x01\xC8", 2);
                                                    signer.setSigAlpha(80);
                                                }});
    // From the opening bracket to just behind the closing one: two hex digits for each of the
    // 10240 bytes of room, and the brackets themselves.
    const size_t open = pdf.find("/SigValue<") + 9;
    const size_t close = open + 2 * 10240 + 2;
    std::string rest = std::to_string(pdf.size() - close);
    // The length of the last part is padded with spaces on the right to ten characters, so its
    // field is equally wide whatever the number.
    rest.resize(10, ' ');

    // Both pages are written again with a new /Annots in front that leads to an array object of
    // its own. The second page had no annotations and gets an empty array; the first page's array
    // takes the new annotation 12 ahead of the old 8.
    EXPECT_EQ(pdf.substr(source.size(), open - source.size()),
              "\r\n5 0 obj\r\n<</Annots 10 0 R /Type/Page/Parent 2 0 R/Contents 6 0 R>>\r\nendobj\r\n"
              "10 0 obj\r\n[]\r\nendobj\r\n"
              "3 0 obj\r\n<</Annots 11 0 R /Type/Page/Parent 2 0 R/Contents 4 0 R>>\r\nendobj\r\n"
              "11 0 obj\r\n[ 12 0 R  8 0 R ]\r\nendobj\r\n"
              "12 0 obj\r\n<</Type/Annot/Subtype/VEMO:Annot/SigPage 0/Rect[40.000000 60.000000 140.000000 120.000000]"
              "/DigAlg/SHA1-160/SigAlg/RSA-1024/SigFmt/PKCS7/F 132/SigAttr 4/SigValue");
    // /SigRecords has one list for each page: annotation 8, which was there before, for the first
    // and nothing for the second.
    EXPECT_THAT(pdf.substr(close),
                StartsWith("/SigTime<32303A>/FileLength " + std::to_string(source.size()) + "/SigRange[0 " +
                           std::to_string(open) + " " + std::to_string(close) + " " + rest +
                           "]/Extends[1 200 ]/SigRecords[[8 0][]]/VEMOVer 2.0/AP<</N 13 0 R >>>>\r\nendobj\r\n"
                           "13 0 obj\r\n<</BBox[0 0 100 100]/Matrix[1 0 0 1 0 0]/Resources<</ExtGState<</VEMOATTR"
                           "<</AIS false/CA 0.800000/Type/ExtGState/ca 0.800000>>>>"));
    // An entry takes 20 bytes with its line end, so .{20} is one entry and .{120} the six of
    // objects 10 to 15, which gives /Size 16. The first string of /ID stays as the source had it,
    // and the second is replaced by 16 new bytes in hex.
    EXPECT_THAT(pdf.substr(pdf.rfind("\nxref")),
                ContainsRegex("xref\r\n0 1\r\n0000000000 65535 f\r\n3 1\r\n.{20}5 1\r\n.{20}10 6\r\n.{120}trailer\r\n"
                              "<</Size 16/Root  1 0 R /Info 9 0 R /ID \\[\\(a\\\\\\)b\\)<[0-9A-F]{32}>\\]/Prev [0-9]+>>"
                              "\r\nstartxref\r\n[0-9]+\r\n%%EOF\r\n$"));
}

// Shows how many bytes are reserved for the value under various settings, and that the signer
// holds to that limit. An image that is embedded adds its size in base64, four characters for
// three bytes, and no room grows beyond 65535.
TEST(PdfSigning, TheRoomForTheValueFollowsTheSettings) {
    const int gif_size = static_cast<int>(red_gif().size());
    const struct {
        SIG_FMT format;
        MSG_FMT message;
        int attribute;
        int certificate_size;
        SIG_TYPE type;
        int room;
    } cases[] = {
        {SIG_FMT_VEMO2, MSG_FMT_PKCS1, 1, 3000, SIG_TYPE_DEFAULT, 128},
        {SIG_FMT_VEMO2, MSG_FMT_PKCS7, 1, 3000, SIG_TYPE_LARGE, 23480},
        {SIG_FMT_VEMO2, MSG_FMT_PKCS7, 2, 0, SIG_TYPE_DEFAULT, gif_size * 4 / 3 + 10240},
        {SIG_FMT_VEMO2, MSG_FMT_PKCS7, 3, 3000, SIG_TYPE_DEFAULT, 10240},
        {SIG_FMT_VEMO2, MSG_FMT_PKCS7, 1, 102400, SIG_TYPE_DEFAULT, 65535},
        {SIG_FMT_STD, MSG_FMT_PKCS1, 0, 0, SIG_TYPE_LARGE, 131},
        {SIG_FMT_STD, MSG_FMT_PKCS7, 4, 3000, SIG_TYPE_DEFAULT, 10240},
        {SIG_FMT_STD, MSG_FMT_PKCS7, 3, 3000, SIG_TYPE_LARGE, 30648},
        {SIG_FMT_STD, MSG_FMT_PKCS7, 1, 40000, SIG_TYPE_LARGE, 65535},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.room);
        Signing signing(contract(), {.format = c.format, .message = c.message, .adjust = [&](PDFSigner& signer) {
                                         signer.prefetchOneTimeImage(red_gif().data(), gif_size);
                                         signer.setSigAttr(c.attribute);
                                         signer.set_event_cert_size(c.certificate_size);
                                         signer.set_sigtype(c.type);
                                     }});
        // The settings must be made before this call, because it fixes the room and with it every
        // later offset.
        ASSERT_EQ(signing.generate(), 0U);
        int range[4] = {};
        int count = 4;
        ASSERT_EQ(signing.signer.getDocByteRange(range, count), 0U);
        // The gap between the two signed parts: two hex digits for each byte of room, and the two
        // brackets.
        EXPECT_EQ(range[2] - range[1], 2 * c.room + 2);

        // In the standard format a bare value is wrapped in a DER octet string, whose header takes
        // 3 of the 131 bytes. The caller can fill only the other 128.
        const int largest = c.room == 131 ? 128 : c.room;
        const std::string value(static_cast<size_t>(largest) + 1, 'v');
        // One byte too many is refused, and the refusal must leave the signer usable: the largest
        // value goes in right after it.
        EXPECT_EQ(signing.signer.addSignature(value.data(), largest + 1), 302U);
        EXPECT_EQ(signing.signer.addSignature(value.data(), largest), 0U);
    }
}

TEST(PdfSigning, BareValuesVerifyOverTheDigestInTheValueBlock) {
    const std::pair<SIG_FMT, SIG_ALG> cases[] = {{SIG_FMT_STD, SIG_ALG_RSA},
                                                 {SIG_FMT_VEMO2, SIG_ALG_RSA},
                                                 {SIG_FMT_VEMO2, SIG_ALG_SM2},
                                                 {SIG_FMT_VEMO2, SIG_ALG_SM2_PAD}};
    // The identity "1234567812345678" with its length in bits, and a, b, x and y of the SM2 curve.
    const Bytes identity =
        hex("0080 31323334353637383132333435363738"
            "FFFFFFFEFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00000000FFFFFFFFFFFFFFFC"
            "28E9FA9E9D9F5E344D5A9E4BCF6509A7F39789F515AB8F92DDBCBD414D940E93"
            "32C4AE2C1F1981195F9904466A39C9948FE30BBFF2660BE1715A4589334C74C7"
            "BC3736A2F4F6779C59BDCEE36B692153D0A9877CC62A474002DF32E52139F0A0");
    const auto openssl = [](const std::string& hash, ByteView bytes) {
        return run({"openssl", "dgst", "-binary", hash}, bytes).output;
    };

    // All in one file of several blocks, so that the digests share their beginnings.
    std::string pdf = contract({{10, pdf_stream(std::string(200'000, 'x'))}});
    // Signs in the order of the cases, so that found[i] below belongs to cases[i].
    for (const auto& [format, algorithm] : cases)
        pdf = signed_pdf(pdf, {format, 1, MSG_FMT_PKCS1, algorithm});
    expect_all_stand(pdf, 4);
    const std::vector<FoundSignature> found = Validation(pdf).signatures();
    for (size_t i = 0; i < found.size(); ++i) {
        const std::string content = signed_bytes(pdf, found[i]);
        // SM2 does not hash the content alone: a digest of the identity, the curve and the public
        // key goes in front. The key's first byte is dropped because only its two coordinates are
        // hashed.
        const std::string z = openssl("-sm3", concat({identity, pdf_identity(SIG_ALG_SM2).der().substr(1)}));
        // The first two cases are RSA and use SHA-1 over the signed bytes; the two of SM2 use SM3
        // over z and the signed bytes.
        EXPECT_EQ(found[i].digest, i < 2 ? openssl("-sha1", content) : openssl("-sm3", z + content)) << i;
    }

    // The replacement is as long as the original, so all offsets still hold and only the content
    // differs. The changed text is in the first revision, which all four signatures cover.
    const std::string flipped = replaced(pdf, "Pay 100", "Pay 900");
    for (const FoundSignature& signature : Validation(flipped).signatures())
        EXPECT_FALSE(has_sound_value(flipped, signature));
}

TEST(PdfSigning, Sm2IsForTheVendorFormatAndHasNoDigestWithPkcs7) {
    // No format is given, so this is the standard one, which refuses SM2.
    EXPECT_EQ(Signing(contract(), {.algorithm = SIG_ALG_SM2}).generate(), 303U);
    const FoundSignature found =
        Validation(signed_pdf(contract(), {.format = SIG_FMT_VEMO2, .algorithm = SIG_ALG_SM2})).signatures().at(0);
    EXPECT_EQ(found.state, 0);
    // Joined so that one comparison shows both to be empty.
    EXPECT_EQ(found.digest + found.certificate, "");
    // The value comes back as long as the room reserved for it, not as long as what was put in.
    EXPECT_EQ(found.value.size(), 10240U);
}

TEST(PdfSigning, WhatWasSetIsReadBack) {
    // Parentheses, a backslash, a carriage return and zero bytes would each break a string written
    // without escapes or measured as a C string. The suffix s keeps the zero bytes, since it takes
    // the literal's full length.
    const std::string reason = "\x54\x0C\x61\x0F\0(\0\\\0\r"s + std::string(300, ')');
    std::string note(5 * 1024 * 1024, '\xFF');
    // A zero byte near the front shows whether the note's length is kept, rather than found by
    // looking for its end.
    note[7] = 0;
    const auto adjust = [&](PDFSigner& signer) {
        signer.setSigReason(reason.data(), static_cast<int>(reason.size()));
        signer.setSigLocation("\0L", 2);
        signer.setSigContactInfo("\0C", 2);
        signer.setExternalTime("2024)/X(", 8);
        signer.setExtendNote(note.data(), static_cast<int>(note.size()));
        signer.setSigAttr(8);
    };
    const std::string first = signed_pdf(contract());
    // The validator's own methods count from the newest signature: index 0 is the one made here
    // with the settings, and index 1 the one in "first". This is the reverse of the order in
    // signatures().
    Validation validation(signed_pdf(first, {.page = 2, .adjust = adjust}));

    EXPECT_EQ(validation.text(&PDFValidator::getSigReason, 0), reason);
    EXPECT_EQ(validation.text(&PDFValidator::getSigLocation, 0), "\0L"s);
    EXPECT_EQ(validation.text(&PDFValidator::getSigContact, 0), "\0C"s);
    // "D:" is put in front of the given time, and the rest comes back unchanged although its
    // parenthesis would end the string early if it were not escaped.
    EXPECT_EQ(validation.text(&PDFValidator::getSigTime, 0), "D:2024)/X(");
    // Compared inside EXPECT_TRUE so that a failure does not print the five megabytes.
    EXPECT_TRUE(validation.text(&PDFValidator::getExtNote, 0) == note);
    // The title when none was set, in two bytes a character. An octal escape ends after three
    // digits, so \0001 is a zero byte followed by the digit 1.
    EXPECT_EQ(validation.text(&PDFValidator::getSigTitle, 0), "\0V\0E\0M\0O\0S\0t\0d\0S\0i\0g\0001"s);
    PDFRect rect;
    int attribute = 0;
    int length = 0;
    validation.validator.getSigPos(0, rect);
    validation.validator.getSigAttr(0, attribute);
    validation.validator.getOrigLenth(0, length);
    EXPECT_EQ(std::tuple(rect.l, rect.b, rect.r, rect.t), std::tuple(40, 60, 140, 120));
    EXPECT_EQ(attribute, 8);
    // What was signed over: the length of the file as it was before this signature.
    EXPECT_EQ(length, first.size());

    const std::string time = validation.text(&PDFValidator::getSigTime, 1);
    ASSERT_THAT(time, testing::MatchesRegex("D:[0-9]{14}\\+08'00'"));
    // The time is written for the zone UTC+8, so it must be converted with that zone before it is
    // compared with the clock; substr(2) drops the "D:". Ten minutes of difference are allowed.
    const int64_t seconds = platform::epoch_seconds(*platform::parse_compact_time(time.substr(2)), platform::kUtcPlus8);
    EXPECT_LT(std::abs(seconds - platform::system_clock().now()), 600);
}

TEST(PdfSigning, ImageAnnotationsGoOnTheirPagesInTheStandardFormatOnly) {
    const std::string gif = red_gif();
    // The list is moved into the lambda because the order outlives this call. The image is taken
    // by reference and lives until the test ends.
    const auto with_images = [&](SIG_FMT format, std::vector<std::pair<int, int>> pages_and_types) {
        return SigningOrder{.format = format,
                            .adjust = [&gif, pages_and_types = std::move(pages_and_types)](PDFSigner& signer) {
                                for (const auto& [page, type] : pages_and_types)
                                    signer.pushImageAnnot({gif.data(), int(gif.size()), type, {1, 1, 9, 9}, page});
                            }};
    };
    const std::string first = signed_pdf(contract());

    const std::string informed = signed_pdf(first, with_images(SIG_FMT_STD, {{-1, 2}, {0, 2}, {2, 2}}));
    expect_well_formed(informed);
    expect_all_stand(informed, 2);
    // The image comes first, then the two signature widgets, newest in front, and last the note
    // that the contract had.
    EXPECT_EQ(shown(informed, "pages/1/Annots/*/Subtype"), "/VEMO:Inform\n/Widget\n/Widget\n/Text\n");
    EXPECT_EQ(shown(informed, "pages/2/Annots/*/Page"), "2\n2\n");

    const std::string coded = signed_pdf(first, with_images(SIG_FMT_STD, {{2, 1}}));
    EXPECT_EQ(shown(coded, "pages/2/Annots/*/Subtype"), "/VEMO:QRCode\n");
    // An image of type 1 is a change that the earlier signature does not permit, while those of
    // type 2 above left it standing.
    EXPECT_EQ(Validation(coded).signatures().at(0).update_code, 300U);

    // The vendor format leaves the images out without failing, whereas a page beyond the
    // document's two is an error in the standard format.
    EXPECT_THAT(signed_pdf(first, with_images(SIG_FMT_VEMO2, {{1, 2}})), Not(HasSubstr("/VEMO:Inform")));
    EXPECT_EQ(Signing(first, with_images(SIG_FMT_STD, {{3, 2}})).generate(), 303U);
}

TEST(PdfSigning, Rc4FilesTakeVendorSignaturesWithEitherPassword) {
    const std::string plain = contract({{3, "<</Type/Page/Parent 2 0 R/Annots[<</Subtype/Text/Contents(Inline)>>]>>"}});
    // The options are those of encrypted(), and the password is the one given for signing and for
    // reading. A null password goes with the empty user password. The case of 32 letters takes a
    // longer password because the format uses only the first 32 bytes.
    const struct {
        std::vector<std::string> options;
        const char* password;
    } cases[] = {
        {{"user", "owner", "40"}, "user"},
        {{"user", "owner", "40"}, "owner"},
        {{"user", "owner", "128", "--use-aes=n"}, "user"},
        {{"user", "owner", "128", "--use-aes=n"}, "owner"},
        {{"", "owner", "128", "--use-aes=n", "--cleartext-metadata"}, nullptr},
        {{std::string(32, 'u'), "owner", "128", "--use-aes=n"}, "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu and more"},
        // Their file keys start with a zero byte.
        {{"u506", "owner", "40"}, "u506"},
        {{"u42", "owner", "128", "--use-aes=n"}, "owner"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        const SigningOrder order{.format = SIG_FMT_VEMO2, .message = MSG_FMT_PKCS1, .password = c.password};
        // Signs twice, so the second round also has to read objects that the first one added to
        // the encrypted file.
        const std::string pdf = signed_pdf(signed_pdf(encrypted(plain, c.options), order), order);
        expect_well_formed(pdf, "owner");
        expect_all_stand(pdf, 2, c.password);

        // Decrypted by another program, the new objects must show their plain text, which proves
        // that they were written with the file's key.
        const Finished opened =
            run({"qpdf", "--password=owner", "--decrypt", "--qdf", write_file("locked.pdf", pdf), "-"});
        EXPECT_EQ(opened.status, 0) << opened.errors;
        EXPECT_THAT(opened.output, HasSubstr("/VEMOImage Do Q"));
        EXPECT_THAT(opened.output, HasSubstr("stream\n\xFF" + std::string(47, '\0')));
        // The key for a string depends on the number of the object that holds it. Since the page's
        // annotations move to an array object of their own, this string has to be encrypted anew
        // for its new place.
        EXPECT_THAT(opened.output, HasSubstr("(Inline)"));
    }
}

TEST(PdfSigning, SourcesThatCannotBeSignedAreRefusedWithTheirCode) {
    const std::string pdf = contract();
    // The offset of the file's only table. As /Prev it makes the table its own predecessor, a
    // chain without an end.
    const std::string table = std::to_string(pdf.find("xref"));
    const std::string rc4 = encrypted(pdf, {"user", "owner", "128", "--use-aes=n"});
    // The vendor format is the default because it accepts RC4 files; for the standard format
    // encryption itself is the reason to refuse, with code 108. Up to 1024 bytes the source is
    // taken as a path and beyond that as a document, so the two long strings fail with different
    // codes. A 9 put before the table's offset makes it point beyond the end of the file.
    const struct {
        const char* name;
        std::string source;
        unsigned code;
        SIG_FMT format = SIG_FMT_VEMO2;
    } cases[] = {
        {"no such file", "missing.pdf", 109},
        {"a folder", home(), 109},
        {"1024 bytes are a path", std::string(1024, 'x'), 109},
        {"1025 bytes are a document", std::string(1025, 'x'), 110},
        {"cut short", pdf.substr(0, pdf.size() - 3), 111},
        {"no startxref", replaced(pdf, "startxref", "startxrefs"), 113},
        {"short entries", replaced(pdf, "f \n", "f\n"), 113},
        {"page tree with a loop", contract({{2, "<</Type/Pages/Kids[3 0 R 2 0 R]>>"}}), 113},
        {"page tree with a font", contract({{2, "<</Type/Pages/Kids[3 0 R 7 0 R]>>"}}), 113},
        {"table beyond the end", replaced(pdf, "startxref\n", "startxref\n9"), 100},
        {"tables in a loop", replaced(pdf, "/Size", "/Prev " + table + "/Size"), 114},
        {"half an /ID", contract({}, "/ID[<00>]"), 114},
        {"table as a stream", run({"qpdf", "--object-streams=generate", write_file("a.pdf", pdf), "-"}).output, 114},
        {"hybrid", contract({}, "/XRefStm 9"), 106},
        {"/Annots a number", contract({{3, "<</Type/Page/Annots 5>>"}}), 105},
        {"page breaks off", contract({{3, "<</Type/Page/X[<</Y 1"}}), 303},
        {"no password", rc4, 107},
        {"long key", replaced(rc4, "/Length 128", "/Length 999"), 107},
        {"AES-128", encrypted(pdf, {"", "owner", "128", "--use-aes=y"}), 107},
        {"AES-256", encrypted(pdf, {"", "owner", "256"}), 107},
        {"encrypted, standard format", encrypted(pdf, {"", "owner", "40"}), 108, SIG_FMT_STD},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Signing(c.source, {c.format}).generate(), c.code) << c.name;
}

// Compares a source given in memory with one given as a path, the full output with the update
// alone, and the returned bytes with a file saved over its own source. The time is set by hand and
// the value is a bare RSA one, which is the same for the same digest, so that the three results
// can be equal at all.
TEST(PdfSigning, EveryWayInAndOutGivesTheSameBytes) {
    const std::string source = contract({{10, pdf_stream(std::string(600'000, 'x'))}}, "/ID[<01><02>]");
    for (const SIG_FMT format : kFormats) {
        const auto order = [&](bool full) {
            return SigningOrder{.format = format, .message = MSG_FMT_PKCS1, .adjust = [full](PDFSigner& signer) {
                                    signer.setExternalTime("20240506", 8);
                                    signer.setSaveFull(full);
                                }};
        };
        // The new identifier is made from the clock, so the three must be made within one second.
        EXPECT_TRUE(wait_until([&] {
            // Written anew in each attempt, since the save at the end of an attempt replaces the
            // source.
            const platform::Path path = write_file("合同.pdf", source);
            const std::string full = signed_pdf(source, order(true));
            // Without the full output only the appended bytes come back, so the source has to be
            // put in front for the comparison.
            const std::string update_alone = signed_pdf(path, order(false));
            Signing in_place(path, order(true));
            in_place.sign();
            // Takes away the right to write to the file, which must not stop it from being saved
            // over.
            std::filesystem::permissions(path, std::filesystem::perms::owner_read);
            // The save must come first, as the file read next is its result.
            return in_place.signer.saveToDiskFile(path) == 0 && to_text(read_bytes(path)) == full &&
                   source + update_alone == full;
        }));
    }
}

TEST(PdfSigning, SavingReportsWhatGoesWrong) {
    const platform::Path source = write_file("source.pdf", contract());
    Signing signing(source, {});
    ASSERT_EQ(signing.sign(), 0U);
    // /dev/full can be opened but has no room for data, so the error shows only in writing; the
    // missing folder below already fails at opening. Both give code 3.
    EXPECT_EQ(signing.signer.saveToDiskFile("/dev/full"), 3U);
    EXPECT_EQ(signing.signer.saveToDiskFile(home() / "no folder" / "out.pdf"), 3U);

    // The source grows by one byte between signing and saving. Its offsets and digest no longer
    // match what was signed, so saving must refuse and leave no output file behind.
    std::ofstream(source, std::ios::app) << "\n";
    EXPECT_EQ(signing.signer.saveToDiskFile(home() / "out.pdf"), 223U);
    EXPECT_FALSE(platform::file_exists(home() / "out.pdf"));
}

}  // namespace
