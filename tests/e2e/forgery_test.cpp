// The reader's verdict on documents that were changed after signing in ways a person sees, as `try-out verify`
// gives it. They are signed by hand through the reader, in the standard format (RSA) and in the vendor one (SM2),
// but for the vendor signatures of version 1, which no signer here writes.

#include <gmock/gmock.h>

#include <QImage>
#include <ctime>
#include <map>
#include <sstream>

#include <openssl/pkcs7.h>

#include "common/sign_result.h"
#include "crypto/openssl.h"
#include "platform/text.h"
#include "support/files.h"
#include "support/home.h"
#include "support/pdf_forgery.h"
#include "support/pdf_signing.h"
#include "support/pdf_version1.h"
#include "support/pen.h"
#include "support/programs.h"
#include "support/verification_server.h"

namespace {

using platform::Path;
using support::Reader;
using testing::AllOf;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

constexpr SIG_FMT kFormats[] = {SIG_FMT_STD, SIG_FMT_VEMO2};
constexpr char kAllVerified[] = "所有签名验证成功！";

std::string request_at(int bottom) {
    return R"({"DocID":"D1","PopAndClose":"4","SigSetting":[{"Name":"张三","SigPos":{"SignPage":"1","SigLeft":"100",)"
           R"("SigBottom":")" +
           std::to_string(bottom) + R"(","SigWidth":"120","SigHeight":"60"}}]})";
}

/// Now, as the formats write it: a PDF date, or the vendor's zoneless text, both in UTC+8.
std::string time_now(SIG_FMT format) {
    const std::time_t now = std::time(nullptr) + 8 * 3600;
    std::tm fields{};
    gmtime_r(&now, &fields);
    char text[32] = {};
    std::strftime(text, sizeof text, format == SIG_FMT_STD ? "D:%Y%m%d%H%M%S+08'00'" : "%Y-%m-%d %H:%M:%S", &fields);
    return text;
}

/// A further signature of an attacker's, whose certificate the reader is told to trust.
support::Forgery attack(SIG_FMT format) {
    return {.format = format,
            .sign = [](std::string_view bytes) { return support::pkcs7_signature(bytes); },
            .time = time_now(format)};
}

const std::string kAppearance =
    support::pdf_stream("BT /F 18 Tf 30 250 Td (Pay 900 yuan) Tj ET",
                        "/Type/XObject/Subtype/Form/BBox[0 0 300 300]/Resources<</Font<</F 7 0 R>>>>");

class ForgedDocuments : public testing::Test {
protected:
    /// Signs page 1 by hand through the reader: RSA signs in the standard format, SM2 in the vendor one.
    std::string signed_by_reader(const std::string& pdf, SIG_FMT format, int bottom = 200) {
        Reader reader;
        reader.configure("ScriptDevice", "7");
        reader.configure("DocDisplayPos", "1");
        reader.configure("PopWhenExist", "0");
        reader.configure("ScriptSigAlg", format == SIG_FMT_STD ? "1" : "2");
        reader.open(support::write_file("source.pdf", to_bytes(pdf)), request_at(bottom));
        support::Pen(m_display, reader).sign_field();
        EXPECT_EQ(reader.wait(), 0);
        EXPECT_EQ(reader.result()["SigResult"][0]["Result"], result_code::kSigned) << reader.log();
        return to_text(support::read_bytes(reader.signed_file()));
    }

    /// What the reader says on opening each file, by name. It trusts this home's authority and the attacker's.
    std::map<std::string, std::string> verdicts(const std::map<std::string, std::string>& files) const {
        const std::string trusted = to_text(support::read_bytes(support::home() / ".config/vemo/trust_anchors.pem")) +
                                    crypto::certificate_pem(support::pdf_identity().certificate.get());
        std::vector<std::string> command = {support::sim_folder() / "try-out", "verify", "--trust",
                                            support::write_file("trusted.pem", to_bytes(trusted))};
        std::map<std::string, std::string> by_path;
        for (const auto& [name, pdf] : files) {
            const Path path = support::write_file(name + ".pdf", to_bytes(pdf));
            command.push_back(path);
            by_path[path] = name;
        }
        const support::Finished run = support::run(command);
        std::map<std::string, std::string> said;
        std::istringstream lines(run.output);
        for (std::string line; std::getline(lines, line);) {
            const size_t tab = line.find('\t');
            if (tab != std::string::npos && by_path.contains(line.substr(0, tab)))
                said[by_path.at(line.substr(0, tab))] = line.substr(tab + 1);
        }
        if (said.size() != files.size())
            throw std::runtime_error("try-out verify said:\n" + run.output + run.errors);
        return said;
    }

    const support::Display m_display;
    std::optional<support::VerificationServer> m_server{std::in_place};
};

TEST_F(ForgedDocuments, HonestWorkIsVerified) {
    for (const SIG_FMT format : kFormats) {
        SCOPED_TRACE(format);
        const std::string pdf = signed_by_reader(support::contract(), format);
        const std::map<std::string, std::string> said = verdicts({
            {"signed", pdf},
            {"information rewritten", support::info_rewritten(pdf, std::identity())},
            // Every reader passes over comment lines after the end.
            {"a comment after the end", pdf + "% sent by a mail gateway\n%%EOF\n"},
            {"countersigned", signed_by_reader(pdf, format, 100)},
            {"signed by a further signer", support::forged(pdf, attack(format))},
            // Objects that are not there are null: empty lists.
            {"lists of no object", signed_by_reader(support::contract({{1,
                                                                        "<</Type/Catalog/Pages 2 0 R"
                                                                        "/AcroForm<</Fields 40 0 R>>>>"},
                                                                       {3,
                                                                        "<</Type/Page/Parent 2 0 R"
                                                                        "/Contents 4 0 R/Annots 41 0 R>>"}}),
                                                    format)},
        });
        EXPECT_EQ(said.at("signed"), "文档中包含1个签名，所有签名验证成功！");
        EXPECT_EQ(said.at("information rewritten"), "文档中包含1个签名，所有签名验证成功！");
        EXPECT_EQ(said.at("a comment after the end"), "文档中包含1个签名，所有签名验证成功！");
        EXPECT_EQ(said.at("countersigned"), "文档中包含2个签名，所有签名验证成功！");
        EXPECT_EQ(said.at("signed by a further signer"), "文档中包含2个签名，所有签名验证成功！");
        EXPECT_EQ(said.at("lists of no object"), "文档中包含1个签名，所有签名验证成功！");
    }
}

TEST_F(ForgedDocuments, WhatTheDocumentShowsIsWhatWasSigned) {
    const std::string hidden_field_source = support::contract(
        {{1, "<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[10 0 R]>>>>"},
         {3, "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Annots[8 0 R 10 0 R]>>"},
         {10, "<</Type/Annot/Subtype/Widget/FT/Sig/T(prepared)/F 2/Rect[0 0 300 300]/P 3 0 R/AP<</N 11 0 R>>>>"},
         {11, kAppearance}});
    const std::string kid_signed_source = support::contract(
        {{1, "<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[20 0 R]>>>>"},
         {20, "<</T(group)/Kids[21 0 R]>>"},
         {21, "<</FT/Sig/T(inner)/Parent 20 0 R/V 22 0 R>>"},
         {22, "<</Type/Sig/Filter/Adobe.PPKLite/SubFilter/adbe.pkcs7.detached/ByteRange[0 10 20 30]/Contents<00>>>"}});
    for (const SIG_FMT format : kFormats) {
        SCOPED_TRACE(format);
        const std::string twin = signed_by_reader(support::hidden_twin_source(), format);
        const std::string pdf = signed_by_reader(support::contract(), format);
        const std::string prepared = signed_by_reader(hidden_field_source, format);
        // An unchanged field leads to a kid whose signature an update took away before the reader signed.
        const std::string kid_emptied = signed_by_reader(
            support::updated(kid_signed_source, {{{21, "<</FT/Sig/T(inner)/Parent 20 0 R>>"}}}), format);

        support::Forgery text_field = attack(format);
        text_field.objects = {{30,
                               "<</Type/Annot/Subtype/Widget/FT/Tx/T(amount)/V(900 yuan)/Rect[0 0 300 300]/P 3 0 R"
                               "/AP<</N 31 0 R>>>>"},
                              {31, kAppearance}};
        text_field.annotations = text_field.fields = " 30 0 R";

        support::Forgery shown = attack(SIG_FMT_STD);
        shown.field = 10;
        shown.field_edit = [](std::string field) { return support::replaced(field, "/F 2", "/F 4"); };

        support::Forgery stripped = attack(format);
        const std::string honest = " " + std::to_string(support::signature_object(pdf, format)) + " 0 R";
        stripped.more = [&](support::PdfObjects& objects, int annotations, int fields) {
            objects[4] = support::forged_content();
            const int list = format == SIG_FMT_STD ? fields : annotations;
            objects[list] = support::replaced(objects.at(list), honest, "");
        };

        const std::map<std::string, std::string> said = verdicts({
            {"a repair that shows a hidden twin",
             support::info_rewritten(
                 twin, [](std::string table) { return support::replaced(table, "\n9 1\n", "\n% more\n9 1\n"); })},
            {"a new text field", support::forged(pdf, text_field)},
            {"a hidden field shown", support::forged(prepared, shown)},
            {"the signature stripped", support::forged(pdf, stripped)},
            {"a kid's signature taken away", kid_emptied},
        });
        for (const auto& [name, text] : said)
            EXPECT_THAT(text, AllOf(StartsWith("文档"), Not(HasSubstr(kAllVerified)))) << name;
        EXPECT_THAT(said.at("the signature stripped"), StartsWith("文档中包含2个签名，其中："));
    }
}

// The amount under an empty signature field takes its look from that field; a further signer that fills the field may
// change nothing of it.
TEST_F(ForgedDocuments, AFurtherSignerRedrawsNothingOfAnOlderField) {
    const auto filled = [](const std::function<std::string(std::string)>& edit) {
        support::Forgery forgery = attack(SIG_FMT_STD);
        forgery.field = 10;
        forgery.field_edit = edit;
        return forgery;
    };
    const auto replacing = [](std::string part, std::string replacement) {
        return [=](std::string field) { return support::replaced(field, part, replacement); };
    };
    const auto adding = [](std::string entries) {
        return [=](std::string field) { return support::replaced(field, "/Rect", entries + "/Rect"); };
    };
    for (const SIG_FMT format : kFormats) {
        SCOPED_TRACE(format);
        const std::string pdf = signed_by_reader(support::amount_under_signature_field(), format);
        support::Forgery drawn = filled(adding("/AP<</N 31 0 R>>"));
        drawn.objects = {
            {31, support::pdf_stream("0 0 1 rg 0 0 150 60 re f", "/Type/XObject/Subtype/Form/BBox[0 0 150 60]")}};
        const std::map<std::string, std::string> said = verdicts({
            {"filled", support::forged(pdf, filled(std::identity()))},
            {"filled and drawn in its own widget", support::forged(pdf, drawn)},
            {"a larger font", support::forged(pdf, filled(replacing("/Helv 12 Tf", "/Helv 60 Tf")))},
            {"white", support::forged(pdf, filled(replacing(" 0 g", " 1 g")))},
            {"1 pt", support::forged(pdf, filled(replacing("/Helv 12 Tf", "/Helv 1 Tf")))},
            {"ZapfDingbats", support::forged(pdf, filled(replacing("/Helv 12 Tf", "/ZaDb 12 Tf")))},
            {"a comb", support::forged(pdf, filled(adding("/Ff 16777216")))},
        });
        EXPECT_EQ(said.at("filled"), "文档中包含2个签名，所有签名验证成功！");
        EXPECT_EQ(said.at("filled and drawn in its own widget"), "文档中包含2个签名，所有签名验证成功！");
        for (const auto& [name, text] : said) {
            if (!name.starts_with("filled")) {
                EXPECT_THAT(text, AllOf(StartsWith("文档中包含2个签名"), Not(HasSubstr(kAllVerified)))) << name;
            }
        }
    }
}

// A form that asks readers to draw its fields: poppler draws the ticked box under the empty signature field with the
// mark that /ZaDb of the form's resources names, whatever the box's /DA says. A further signer may not add it.
TEST_F(ForgedDocuments, AFurtherSignerGivesTheFormNoFontThatReadersTakeOfThemselves) {
    const std::string source = support::amount_under_signature_field(
        {{1,
          "<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[10 0 R]/NeedAppearances true"
          "/DR<</Font<</Helv 7 0 R>>>>>>>>"},
         {11,
          "<</Type/Annot/Subtype/Widget/FT/Btn/T(agreed)/V/Yes/AS/Yes/DA(/Helv 0 Tf 0 g)/MK<</CA(4)>>"
          "/Rect[0 100 140 240]/P 3 0 R/Parent 10 0 R/F 4/AP<</N<</Yes 12 0 R/Off 13 0 R>>>>>>"},
         {12, support::pdf_stream("q 0 g BT /ZaDb 100 Tf 20 30 Td (4) Tj ET Q",
                                  "/Type/XObject/Subtype/Form/BBox[0 0 140 140]/Resources<</Font<</ZaDb 14 0 R>>>>")},
         {13, support::pdf_stream("", "/Type/XObject/Subtype/Form/BBox[0 0 140 140]")},
         {14, "<</Type/Font/Subtype/Type1/BaseFont/ZapfDingbats>>"}});
    for (const SIG_FMT format : kFormats) {
        SCOPED_TRACE(format);
        const std::string pdf = signed_by_reader(source, format);
        const int form = support::object_with(pdf, "/Fields");
        support::Forgery filled = attack(SIG_FMT_STD);
        filled.field = 10;
        support::Forgery with_font = filled;
        with_font.more = [&](support::PdfObjects& objects, int, int) {
            objects[form] =
                support::replaced(support::object_text(pdf, form), "/Helv 7 0 R", "/Helv 7 0 R/ZaDb 33 0 R");
            objects[33] = "<</Type/Font/Subtype/Type1/BaseFont/Courier>>";
        };
        const std::map<std::string, std::string> said =
            verdicts({{"filled", support::forged(pdf, filled)}, {"with /ZaDb", support::forged(pdf, with_font)}});
        EXPECT_EQ(said.at("filled"), "文档中包含2个签名，所有签名验证成功！");
        EXPECT_THAT(said.at("with /ZaDb"), AllOf(StartsWith("文档中包含2个签名"), Not(HasSubstr(kAllVerified))));
    }
}

/// The pixels of `area` that are dark in one image and light in the other, the other moved by up to three pixels each
/// way so that they differ least: two renderers set one text a pixel or two apart.
int different_pixels(const QImage& one, const QRect& area, const QImage& other, QPoint other_origin) {
    int least = area.width() * area.height();
    for (int dy = -3; dy <= 3; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) {
            int count = 0;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QPoint there = QPoint(x, y) - area.topLeft() + other_origin + QPoint(dx, dy);
                    count += (qGray(one.pixel(x, y)) < 128) != (qGray(other.pixel(there)) < 128);
                }
            }
            least = std::min(least, count);
        }
    }
    return least;
}

// The stored appearance of the amount says 100 where its value, which the form asks readers to draw, says 900.
TEST_F(ForgedDocuments, AFormThatAsksForItShowsTheValuesOfItsFieldsAsPopplerDoes) {
    constexpr double kPageSize = 300;  // points, each way
    const Path file = support::write_file("form.pdf", to_bytes(support::form_drawn_apart()));
    Reader reader;
    reader.configure("ScriptDevice", "7");
    reader.configure("DocDisplayPos", "1");
    reader.configure("PopWhenExist", "0");
    reader.open(file, request_at(20));
    const support::Pen pen(m_display, reader);
    const support::ScreenRect field = pen.field();
    const Path screen = support::home() / "before signing.png";
    m_display.screenshot(screen);
    const QImage shown(QString::fromStdString(screen.native()));
    // The page is white on grey: from beside the sign field out to its left and right edges, and up its margin.
    const auto white = [&](int x, int y) { return shown.pixel(x, y) == qRgb(255, 255, 255); };
    const int row = field.y + field.height + 4;
    int left = field.x - 4;
    while (left > 0 && white(left - 1, row))
        --left;
    int right = field.x + field.width + 4;
    while (right + 1 < shown.width() && white(right + 1, row))
        ++right;
    int top = row;
    while (top > 0 && white(left + 2, top - 1))
        --top;
    const double scale = (right + 1 - left) / kPageSize;
    const QPointF page_origin(left, top);

    const auto painted = [&](const std::string& pdf) {
        const support::Finished run = support::run({"pdftoppm", "-r", std::to_string(72 * scale), "-f", "1", "-l", "1",
                                                    support::write_file("painted.pdf", to_bytes(pdf))});
        return QImage::fromData(QByteArray::fromStdString(run.output));
    };
    // The amount's field, on the screen and in the painted page.
    const QRect amount = QRectF(QPointF(30, kPageSize - 220) * scale, QPointF(270, kPageSize - 180) * scale).toRect();
    const QRect on_screen = amount.translated(page_origin.toPoint());
    const int from_value = different_pixels(shown, on_screen, painted(support::form_drawn_apart()), amount.topLeft());
    const int from_appearance =
        different_pixels(shown, on_screen, painted(support::form_drawn_apart(false)), amount.topLeft());
    EXPECT_LT(from_value, on_screen.width() * on_screen.height() / 200);
    EXPECT_LT(from_value * 3, from_appearance);

    pen.sign_field();
    ASSERT_EQ(reader.wait(), 0);
    ASSERT_EQ(reader.result()["SigResult"][0]["Result"], result_code::kSigned) << reader.log();
    const std::string pdf = to_text(support::read_bytes(reader.signed_file()));
    EXPECT_EQ(verdicts({{"signed", pdf}}).at("signed"), "文档中包含1个签名，所有签名验证成功！");
}

/// The last signature of a standard file with the algorithm of its signer renamed. No key signs that name.
std::string with_signature_algorithm(std::string pdf, const char* dotted) {
    const size_t begin = pdf.rfind("/Contents<") + 10;
    const size_t end = pdf.find('>', begin);
    const Bytes der = from_hex(pdf.substr(begin, end - begin)).value();
    const auto pkcs7 = crypto::from_der<PKCS7_free>(der, d2i_PKCS7);
    PKCS7_SIGNER_INFO* signer = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(pkcs7.get()), 0);
    X509_ALGOR_set0(signer->digest_enc_alg, OBJ_txt2obj(dotted, 1), V_ASN1_NULL, nullptr);
    const std::string renamed = to_hex(crypto::to_der<PKCS7>(pkcs7.get(), i2d_PKCS7));
    return pdf.replace(begin, renamed.size(), renamed);
}

TEST_F(ForgedDocuments, ASignatureWhoseAlgorithmTheSuiteDoesNotKnowIsNotVerified) {
    const std::string pdf = signed_by_reader(support::contract(), SIG_FMT_STD);
    const struct {
        const char* name;
        const char* algorithm;
        bool verified;
    } cases[] = {
        {"named as signed", "1.2.840.113549.1.1.1", true},
        {"named with its digest", "1.2.840.113549.1.1.5", true},
        {"of no name", "1.2.840.113549.1.1.99", false},
        {"named with another digest", "1.2.840.113549.1.1.11", false},
        {"named SM2", "1.2.156.10197.1.301.1", false},
    };
    std::map<std::string, std::string> files;
    for (const auto& c : cases)
        files[c.name] = with_signature_algorithm(pdf, c.algorithm);
    const std::map<std::string, std::string> said = verdicts(files);
    for (const auto& c : cases) {
        const std::string peer =
            support::run({"pdfsig", "-nocert", support::write_file("peer.pdf", to_bytes(files.at(c.name)))}).output;
        // pdfsig agrees on every one.
        EXPECT_EQ(peer.find("Signature is Valid") != std::string::npos, c.verified) << c.name;
        if (c.verified) {
            EXPECT_EQ(said.at(c.name), "文档中包含1个签名，所有签名验证成功！") << c.name;
        } else {
            EXPECT_THAT(said.at(c.name), AllOf(StartsWith("文档"), Not(HasSubstr(kAllVerified)))) << c.name;
        }
    }
}

/// No signer of version 1 is left, so the test writes one: an RSA value of the attacker's identity, which the reader
/// trusts, over the document before the signature's update.
TEST_F(ForgedDocuments, AVersion1SignatureVouchesOnlyForTheDocumentBeforeIt) {
    const std::string source = support::contract();
    const support::Version1 signer = support::version1_signed_by_rsa_identity({.seconds = std::time(nullptr)});
    const std::string pdf = support::signed_with_version1(source, signer);
    support::Version1 with_picture = signer;
    with_picture.before = "8 0 R 30 0 R";
    with_picture.objects = {{30, "<</Type/Annot/Subtype/VEMO:Inform/Rect[0 0 300 300]/AP<</N 31 0 R>>>>"},
                            {31, kAppearance}};
    support::Version1 drawn = signer;
    drawn.rect = "[0 0 9999 9999]";
    drawn.entries = "/SigAttr 4/AP<</N 31 0 R>>";
    drawn.objects = {{31, kAppearance}};

    const std::map<std::string, std::string> said = verdicts({
        {"signed", pdf},
        {"information rewritten", support::updated(pdf, {{{9, "<</Title(Signed contract)>>"}}})},
        // Its hash range claims the whole file, the signed text only the document before the update.
        {"a picture over the page in its update", support::signed_with_version1(source, with_picture)},
        {"its own appearance over the page", support::signed_with_version1(source, drawn)},
        {"content rewritten, the signature repeated", support::version1_claimed_whole(pdf)},
        {"content rewritten, the signature copied", support::version1_claimed_whole(pdf, 21)},
    });
    EXPECT_EQ(said.at("signed"), "文档中包含1个签名，所有签名验证成功！");
    EXPECT_EQ(said.at("information rewritten"), "文档中包含1个签名，所有签名验证成功！");
    for (const auto& [name, text] : said) {
        if (name != "signed" && name != "information rewritten") {
            EXPECT_THAT(text, AllOf(StartsWith("文档"), Not(HasSubstr(kAllVerified)))) << name;
        }
    }
}

}  // namespace

// Documents that this library and the reader's renderer would read apart, a text field hidden under a further
// signer's own field, and an honest signature edited so that no verifier reads it.
TEST_F(ForgedDocuments, WhatAnyReaderShowsIsWhatWasSigned) {
    // "/Helv 12 Tf 0 g" less one digit; a stray letter there is a zero digit to some readers: white text.
    const std::string hex = "2F48656C762031322054662030206";
    const std::string form_source = support::contract(
        {{1, "<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[10 0 R]/DA <" + hex + ">>>>>"},
         {3, "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Annots[8 0 R 10 0 R]>>"},
         {10, "<</Type/Annot/Subtype/Widget/FT/Tx/T(amount)/V(Pay 100 yuan)/Ff 1/Rect[0 0 300 100]/P 3 0 R>>"}});
    for (const SIG_FMT format : kFormats) {
        SCOPED_TRACE(format);
        const std::string pdf = signed_by_reader(support::contract(), format);
        const std::string form = signed_by_reader(form_source, format);
        const std::string catalog = support::object_text(form, 1);

        std::string vanished = support::replaced(pdf, "Pay 100 yuan", "Pay 900 yuan");
        vanished = format == SIG_FMT_STD ? support::replaced(vanished, "/adbe.pkcs7.detached", "/adbe.pkcs7.detachex")
                                         : support::replaced(vanished, "/VEMOVer 2.0", "/VEMOVer 9.0");

        support::Forgery text_under_own_field = support::kids_of_own_field("/FT/Tx/T(amt)/V(Pay 900 yuan)");
        text_under_own_field.sign = attack(SIG_FMT_STD).sign;
        text_under_own_field.time = time_now(SIG_FMT_STD);

        const std::map<std::string, std::string> said = verdicts({
            {"a default appearance read apart",
             support::updated(form, {{{1, support::replaced(catalog, "<" + hex + ">", "<" + hex + "z>")}}})},
            {"a text field under a further signer's field", support::forged(pdf, text_under_own_field)},
            {"a signature edited to vanish, then signed over", support::forged(vanished, attack(format))},
        });
        for (const auto& [name, text] : said)
            EXPECT_THAT(text, AllOf(StartsWith("文档"), Not(HasSubstr(kAllVerified)))) << name;

        // An authorities file named relative to where the tool is started.
        const Path folder = support::write_file("relative/signed.pdf", to_bytes(pdf)).parent_path();
        support::write_file("relative/trusted.pem",
                            support::read_bytes(support::home() / ".config/vemo/trust_anchors.pem"));
        const support::Finished run =
            support::run({"sh", "-c",
                          "cd '" + folder.native() + "' && '" + (support::sim_folder() / "try-out").native() +
                              "' verify --trust trusted.pem signed.pdf"});
        EXPECT_EQ(run.output, "signed.pdf\t文档中包含1个签名，所有签名验证成功！\n") << run.errors;
    }
}
