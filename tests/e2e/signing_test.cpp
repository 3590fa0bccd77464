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

class Signing : public testing::Test {
protected:
    Signing() {
        m_reader.configure("ScriptDevice", "7");
        m_reader.configure("DocDisplayPos", "1");
        m_reader.configure("PopWhenExist", "0");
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
    EXPECT_TRUE(QRect(100, 842 - 260, 120, 60).adjusted(-1, -1, 1, 1).contains(ink)) << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
    EXPECT_GT(ink.width(), 60);
}

}  // namespace
