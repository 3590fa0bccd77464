#include <gmock/gmock.h>

#include <QImage>

#include "common/sign_result.h"
#include "platform/text.h"
#include "support/files.h"
#include "support/home.h"
#include "support/pen.h"
#include "support/sample_pdf.h"
#include "support/verification_server.h"

namespace {

using platform::Path;
using support::Reader;
using testing::AllOf;
using testing::HasSubstr;

constexpr char kRequest[] =
    R"({"DocID":"D1","PopAndClose":"4","GetSignImage":"true","SigSetting":[{"Name":"张三","SigPos":{"SignPage":"1",
    "SigLeft":"100","SigBottom":"200","SigWidth":"120","SigHeight":"60"}}]})";

Path contract(const Path& name = "合同.pdf") {
    return support::SamplePdf{std::vector(3, support::SamplePage().text(100, 500, "Signed"))}.save(name);
}

/// The page as pdftoppm paints it at 72 pixels to the inch, so that a pixel is a point.
QImage painted(const Path& pdf, int page = 1) {
    const Path stem = support::home() / "painted";
    const std::string number = std::to_string(page);
    const support::Finished run =
        support::run({"pdftoppm", "-png", "-r", "72", "-singlefile", "-f", number, "-l", number, pdf, stem});
    if (run.status != 0)
        throw std::runtime_error(run.errors);
    return QImage(QString::fromStdString(stem.native() + ".png"));
}

/// Where the two pictures differ, in points from the top left corner.
QRect changed_area(const QImage& before, const QImage& after) {
    QRect area;
    for (int y = 0; y < std::min(before.height(), after.height()); ++y) {
        for (int x = 0; x < std::min(before.width(), after.width()); ++x)
            area |= before.pixel(x, y) != after.pixel(x, y) ? QRect(x, y, 1, 1) : QRect();
    }
    return area;
}

/// What OpenSSL finds in the signature that pdfsig dumps.
std::string signature_structure(const Path& pdf) {
    const Path folder = support::home() / "dumped";
    std::filesystem::create_directories(folder);
    support::run({"env", "-C", folder, "pdfsig", "-dump", pdf});
    return support::run(
               {"openssl", "pkcs7", "-inform", "DER", "-print", "-in", folder / (pdf.filename().native() + ".sig0")})
        .output;
}

constexpr int kTimeStampRequest = 2101;

class Signing : public testing::Test {
protected:
    Signing() {
        m_reader.configure("ScriptDevice", "7");
        m_reader.configure("DocDisplayPos", "1");
        m_reader.configure("PopWhenExist", "0");
    }

    /// Signs the field of a request that closes the reader, and gives the signed file.
    Path signed_by_hand(const Path& pdf, std::string_view request = kRequest) {
        m_reader.open(pdf, request);
        m_pen.sign_field();
        EXPECT_EQ(m_reader.wait(), 0);
        EXPECT_EQ(m_reader.result()["SigResult"][0]["Result"], result_code::kSigned) << m_reader.log();
        return m_reader.signed_file();
    }

    /// The result file of a reader that has closed by itself.
    Json::Value finished() {
        EXPECT_EQ(m_reader.wait(), 0);
        return m_reader.result();
    }

    const support::Display m_display;
    support::VerificationServer m_server;
    Reader m_reader;
    support::Pen m_pen{m_display, m_reader};
};

TEST_F(Signing, APersonSignsAFieldAndAnOutsideCheckerAgrees) {
    const Path pdf = contract();
    const Path original = support::write_file("original.pdf", support::read_bytes(pdf));
    m_reader.open(pdf, kRequest);
    m_pen.sign_field();

    const Json::Value result = finished();
    ASSERT_EQ(result["SigResult"][0]["Result"], result_code::kSigned) << m_reader.log();
    const Path signed_pdf = m_reader.signed_file();
    const support::Finished checked = support::run({"pdfsig", signed_pdf});
    EXPECT_THAT(checked.output, AllOf(HasSubstr("Signer Certificate Common Name: 张三"),
                                      HasSubstr("Total document signed"), HasSubstr("Signature is Valid.")));
    EXPECT_EQ(support::run({"qpdf", "--check", signed_pdf}).status, 0);
    // The field is 120 by 60 points, with its bottom left corner 100 points from the left and 200 from the bottom.
    // Smoothing may reach the pixel beyond an edge.
    const QRect ink = changed_area(painted(original), painted(signed_pdf));
    EXPECT_TRUE(QRect(100, 842 - 260, 120, 60).adjusted(-1, -1, 1, 1).contains(ink))
        << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
    EXPECT_GT(ink.width(), 60);
}

TEST_F(Signing, EachAlgorithmSignsByHandAndWithAKeyWithOrWithoutATimeStamp) {
    const struct Way {
        const char* name;
        bool by_hand;
        support::KeyType type;
        bool stamped;
    } ways[] = {
        {"RSA by hand", true, support::KeyType::kRsa, true},
        {"RSA by hand, no time stamp", true, support::KeyType::kRsa, false},
        {"SM2 by hand", true, support::KeyType::kSm2, true},
        {"SM2 by hand, no time stamp", true, support::KeyType::kSm2, false},
        {"RSA key", false, support::KeyType::kRsa, true},
        {"RSA key, no time stamp", false, support::KeyType::kRsa, false},
        {"SM2 key", false, support::KeyType::kSm2, true},
        {"SM2 key, no time stamp", false, support::KeyType::kSm2, false},
    };
    long stamps = 0;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        Reader reader;
        reader.configure("ScriptDevice", "7");
        reader.configure("PopAndClose", "4");
        const char* algorithm = way.type == support::KeyType::kRsa ? "1" : "2";
        reader.configure(way.by_hand ? "ScriptSigAlg" : "UKeySigAlg", algorithm);
        reader.configure(way.by_hand ? "ScriptTS" : "UKeyTS", way.stamped ? "1" : "0");
        const std::optional<support::UsbKey> key =
            way.by_hand ? std::nullopt : std::optional(support::plug_in_key(way.type));
        const Path pdf = contract();
        reader.open(pdf, way.by_hand ? kRequest : R"({"DocID":"D1","PopAndClose":"4"})");
        const support::Pen pen(m_display, reader);
        if (way.by_hand) {
            pen.sign_field();
        } else {
            m_display.press(reader.main_window(), "F9");
            pen.place_stamp();
            pen.enter_pin();
        }
        EXPECT_EQ(reader.wait(), 0);
        if (key)
            key->pull_out();
        ASSERT_EQ(reader.result()["SigResult"][0]["Result"], result_code::kSigned) << reader.log();
        const Path signed_pdf = reader.signed_file();
        EXPECT_EQ(support::run({"qpdf", "--check", signed_pdf}).status, 0);
        EXPECT_EQ(std::ranges::count(m_server.requests(), kTimeStampRequest), stamps += way.stamped);
        // SM2 signatures have a format of their own, which outside checkers do not read.
        if (way.type == support::KeyType::kSm2)
            continue;
        EXPECT_THAT(support::run({"pdfsig", signed_pdf}).output, HasSubstr("Signature is Valid."));
        EXPECT_EQ(signature_structure(signed_pdf).find("id-smime-aa-timeStampToken") != std::string::npos, way.stamped);
    }
}

TEST_F(Signing, ThreeFieldsAreSignedInTurnAndAllStayValid) {
    std::string fields;
    for (const char* bottom : {"650", "500", "350"}) {
        fields += std::string(fields.empty() ? "" : ",") + R"({"Name":"张三","SigPos":{"SignPage":"1","SigLeft":"300",)" +
                  R"("SigBottom":")" + bottom + R"(","SigWidth":"120","SigHeight":"60"}})";
    }
    m_reader.open(contract(), R"({"DocID":"D3","PopAndClose":"4","SigSetting":[)" + fields + "]}");
    for (int field = 0; field < 3; ++field) {
        m_pen.sign_field();
        if (field < 2)
            m_reader.wait_for_log("reopen signed file = ", field + 1);
    }

    const Json::Value result = finished();
    ASSERT_EQ(result["SigResult"].size(), 3u) << m_reader.log();
    for (const Json::Value& item : result["SigResult"])
        EXPECT_EQ(item["Result"], result_code::kSigned);
    const std::string report = support::run({"pdfsig", m_reader.signed_file()}).output;
    EXPECT_EQ(platform::split(report, "Signature is Valid.").size(), 4u) << report;
}

TEST_F(Signing, AReopenedDocumentIsVerifiedInAnyTimeZoneAndAChangedByteIsFound) {
    const Path signed_pdf = signed_by_hand(contract());
    for (const char* zone : {"UTC", "Asia/Shanghai", "America/New_York"}) {
        setenv("TZ", zone, 1);
        Reader reader;
        reader.open(signed_pdf, "{}");
        EXPECT_EQ(reader.message_text(m_display), "文档中包含1个签名，所有签名验证成功！") << zone;
        m_display.press(reader.message_box(), "Return");
        reader.close();
    }
    unsetenv("TZ");

    std::string content = to_text(support::read_bytes(signed_pdf));
    // "Signed" becomes "Sigoed".
    content.replace(content.find("<5369676E6564>"), 14, "<5369676F6564>");
    Reader reader;
    reader.open(support::write_file("changed.pdf", content), "{}");
    EXPECT_EQ(reader.message_text(m_display), "文档中包含1个签名，所有签名验证失败！");
    m_display.press(reader.message_box(), "Return");
    reader.close();
}

}  // namespace
