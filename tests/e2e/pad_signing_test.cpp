// Signing in the reader with the simulated secure pad: the person writes on the pad, and the pad signs.

#include <gmock/gmock.h>

#include "common/base64.h"
#include "sim/key_fixture.h"
#include "support/files.h"
#include "support/reader.h"
#include "support/sample_pdf.h"
#include "support/verification_server.h"

namespace {

using support::Reader;
using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr char kCaptureTitle[] = "^手写签名$";

/// The reader, its server and the pad, with the pad's key chosen for handwritten signatures.
class PadInTheReader : public testing::Test {
protected:
    void SetUp() override {
        support::register_pad();
        m_pad.take_commands();
        m_reader.configure("ScriptSigAlg", "2");
        m_reader.configure("HidePopMessage", "1");  // no box of success after signing, which holds the closing back
        m_reader.open(support::SamplePdf{{support::SamplePage().text(100, 500, "Contract")}}.save("合同.pdf"),
                      R"({"DocID":"pad"})");
        m_reader.wait_for_log("文档中没有签名");  // the document is shown, and has been checked
        m_window = m_reader.main_window();
    }

    /// Asks for a handwritten signature, and waits until the pad takes writing.
    void start_capture() {
        m_display.press(m_window, "F8");
        m_display.wait_for_window(kCaptureTitle);
        ASSERT_TRUE(support::wait_until([&] { return m_pad.capturing(); }));
    }

    void write_a_name() {
        std::vector<sim::PenSample> stroke;
        for (int x = 800; x <= 5200; x += 40)
            stroke.push_back({x, 1500 + (x % 1200 < 600 ? x % 600 : 600 - x % 600) * 2, 400 + x % 500});
        stroke.push_back({5200, 1500, 0});
        m_pad.write(stroke);
    }

    sim::SigningPad m_pad;
    support::VerificationServer m_server;
    support::Display m_display;
    Reader m_reader;
    std::string m_window;
};

TEST_F(PadInTheReader, ASignatureWrittenOnThePadAndSignedInsideItVerifies) {
    start_capture();
    write_a_name();
    m_pad.press("ok");

    // Then the picture goes where the person clicks.
    m_reader.wait_for_log("resample image success!");
    const support::ScreenRect frame = m_display.geometry(m_window);
    m_display.click({frame.x + frame.width / 2, frame.y + frame.height / 2});
    // The signed copy is reopened and verified.
    m_reader.wait_for_log("签名验证成功, index = 0");
    m_reader.close();

    EXPECT_THAT(m_reader.log("QuillorCtrl.log"), HasSubstr("kave event pubkey = "));
    EXPECT_THAT(m_reader.log("MHQAdaptor.log"), HasSubstr("points on PAD_KAVE"));
    EXPECT_FALSE(m_pad.capturing());
    // The engine looks at the pad, the capture dialog takes the writing on it, and the engine has it sign; each opens
    // the pad, logged out, and closes it again.
    EXPECT_THAT(m_pad.take_instructions(),
                ElementsAre("80260000", "801C0000", "80040100", "80040000", "80280000",                          //
                            "80260000", "801C0000", "80C60000", "80CC0000", "80280000",                          //
                            "80260000", "801C0000", "80040100", "80040000", "80260000", "80500000", "80180001",  //
                            "80CA0000", "80280000"));
    const Json::Value result = m_reader.result();
    EXPECT_EQ(result["SigResult"][0]["Result"], "0");
    const std::string signed_file = to_text(base64_decode(result["SignPDF"].asString()));
    EXPECT_EQ(support::run({"qpdf", "--check", signed_file}).status, 0);
}

TEST_F(PadInTheReader, PullingThePadOutInMidCaptureEndsItWithAMessage) {
    start_capture();
    write_a_name();
    m_pad.unplug();

    const std::string message = m_reader.message_box();
    m_display.press(message, "Return");
    EXPECT_THAT(m_reader.log("MHQAdaptor.log"),
                AllOf(HasSubstr("the pad has been pulled out"), HasSubstr("capture failed, rv = 0401000c")));
    EXPECT_FALSE(m_display.find_window(kCaptureTitle));
    m_reader.close();
}

}  // namespace
