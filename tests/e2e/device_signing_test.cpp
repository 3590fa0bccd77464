// Signing in the reader with simulated devices: the USB pen tablet, with a photo from the simulated camera and a
// fingerprint from the simulated sensor as further evidence, and a signing screen with a pen.

#include <gmock/gmock.h>

#include <QImage>
#include <cstdio>
#include <filesystem>

#include "TbUsbChk.h"
#include "common/base64.h"
#include "platform/key_tree.h"
#include "platform/secrets.h"
#include "sim/media_devices.h"
#include "sim/pen_tablet.h"
#include "support/display.h"
#include "support/files.h"
#include "support/home.h"
#include "support/reader.h"
#include "support/sample_pdf.h"
#include "support/session_bus.h"
#include "support/verification_server.h"

namespace {

using support::Reader;
using testing::HasSubstr;

constexpr char kCaptureTitle[] = "^手写签名$";

/// What the signature value of a signed file holds, as bytes: its certificates carry the evidence in the clear.
std::string signature_contents(const std::string& pdf) {
    const size_t key = pdf.rfind("/Contents<");
    if (key == std::string::npos)
        return {};
    const size_t start = key + std::string_view("/Contents<").size();
    return to_text(from_hex(pdf.substr(start, pdf.find('>', start) - start)).value_or(Bytes()));
}

/// The session bus of the test's own, with the fingerprint agent on it over the simulated sensor.
class FingerprintAgent {
public:
    FingerprintAgent()
        : m_agent(std::vector<std::string>{support::built_program_folder() / "KAVE_Service_Agent", "--sensor-library",
                                           support::sim_folder() / "libKaveAPIEx.so"}) {}

private:
    support::SessionBus m_bus;
    support::Child m_agent;
};

/// The reader, with its server, set to sign without boxes that would hold it up.
class DeviceInTheReader : public testing::Test {
protected:
    DeviceInTheReader() {
        m_reader.configure("HidePopMessage", "1");
        m_reader.configure("AutoVerifyMsg", "0");
    }

    /// A library of a device's maker, which the reader loads from its program folder: the simulated one. What the
    /// folder holds under that name may be a link into the build, which other tests have loaded: it is replaced, never
    /// written through.
    void supply(const std::string& library) const {
        std::filesystem::remove(m_reader.folder() / library);
        std::filesystem::copy_file(support::sim_folder() / library, m_reader.folder() / library);
    }

    void open() {
        m_reader.open(support::SamplePdf{{support::SamplePage().text(100, 500, "Contract")}}.save("合同.pdf"),
                      R"({"DocID":"device"})");
        m_reader.wait_for_log("文档中没有签名");
        m_window = m_reader.main_window();
    }

    /// Asks for a handwritten signature, and gives the capture dialog.
    std::string start_capture() {
        m_display.press(m_window, "F8");
        return m_display.wait_for_window(kCaptureTitle);
    }

    /// Places the picture in the middle of the page, and waits until the signed copy is reopened and verified.
    void place_and_verify() {
        m_reader.wait_for_log("resample image success!");
        const support::ScreenRect frame = m_display.geometry(m_window);
        m_display.click({frame.x + frame.width / 2, frame.y + frame.height / 2});
        m_reader.wait_for_log("签名验证成功, index = 0");
    }

    /// The signed copy's path.
    std::string signed_file() const { return to_text(base64_decode(m_reader.result()["SignPDF"].asString())); }

    std::string signed_content() const { return to_text(support::read_bytes(signed_file())); }

    support::VerificationServer m_server;
    support::Display m_display;
    Reader m_reader;
    std::string m_window;
};

class TabletInTheReader : public DeviceInTheReader {
protected:
    // The tablet maker's USB check, where the key tree says it is, sees the simulated tablet.
    TabletInTheReader() {
        EXPECT_TRUE(platform::key_tree::set(kUsbCheckKey,
                                            {{kUsbCheckValue, (support::sim_folder() / "libTbUsbChk.so").string()}}));
    }

    void start_capture() {
        DeviceInTheReader::start_capture();
        ASSERT_TRUE(support::wait_until([&] { return m_tablet.opened(); }));
    }

    /// A wavy stroke in the tablet's own units, then the pen lifted and OK pressed on the tablet.
    void write_a_name_and_confirm() {
        for (uint16_t x = 1000; x <= 7000; x += 60)
            m_tablet.touch(x, static_cast<uint16_t>(4000 + (x % 1200 < 600 ? x % 600 : 600 - x % 600) * 3), 400);
        m_tablet.touch(7000, 4000, 0);
        m_tablet.press(0xFF);
    }

    sim::PenTablet m_tablet;
};

TEST_F(TabletInTheReader, ASignatureWrittenOnTheTabletVerifiesAndCarriesItsPoints) {
    open();
    start_capture();
    write_a_name_and_confirm();
    place_and_verify();
    m_reader.close();

    EXPECT_THAT(m_reader.log("MHQAdaptor.log"), HasSubstr("points on PAD_PENTAB"));
    EXPECT_EQ(m_reader.result()["SigResult"][0]["Result"], "0");
    // The evidence in the signer's certificate names the tablet.
    EXPECT_THAT(signature_contents(signed_content()), HasSubstr("PAD_PENTAB"));
    EXPECT_EQ(support::run({"qpdf", "--check", signed_file()}).status, 0);
}

TEST_F(TabletInTheReader, APhotoAndAFingerprintJoinTheSignature) {
    ASSERT_TRUE(platform::secrets::set("SensorPassword", "0A0B0C0D"));
    const FingerprintAgent agent;
    const sim::Camera camera("camera", "Simulated Camera", {sim::CameraFrame::scene(640, 480)});
    const sim::DevicePlug finger("finger", "finger", "minutiae=1\n");
    m_reader.configure("IsAtTakePic", "1");
    m_reader.configure("FingerDevice", "1");
    m_reader.configure("SafeFPSleepTime", "100");
    open();
    start_capture();
    write_a_name_and_confirm();
    place_and_verify();
    m_reader.close();

    EXPECT_THAT(m_reader.log("MHQAdaptor.log"), HasSubstr("fingerprint quality score: "));
    const Json::Value result = m_reader.result();
    const Json::Value& media = result["SigResult"][0]["Media"];
    ASSERT_EQ(media.size(), 1u) << result.toStyledString().substr(0, 2000);
    EXPECT_EQ(media[0]["Type"], "photo");
    EXPECT_THAT(to_text(base64_decode(media[0]["Content"].asString())), testing::StartsWith("\xFF\xD8\xFF"));
    // A whole print does not fit into the signer's certificate, so its evidence keeps the print's format and digest.
    EXPECT_THAT(m_reader.log("QuillorCtrl.log"), HasSubstr("only its digest is kept"));
    EXPECT_THAT(signature_contents(signed_content()), testing::AllOf(HasSubstr("FingerPrint"), HasSubstr("\"BMP\"")));
}

/// A pen display as the signing screen. It is plugged in without samples; a test writes on it by plugging it in anew.
class SigningScreenInTheReader : public DeviceInTheReader {
protected:
    SigningScreenInTheReader() {
        supply("libPRVN_SIGN.so");
        m_reader.configure("ScriptDevice", "3");
    }

    std::optional<sim::DevicePlug> m_screen{std::in_place, "display", "pendisplay", "packets=\n"};
};

TEST_F(SigningScreenInTheReader, ASignatureWrittenWithItsPenVerifies) {
    open();
    const std::string capture = start_capture();
    m_reader.wait_for_log("HWInput handle received");

    // The pen writes across the middle of the dialog, in the screen's own pixels.
    const support::ScreenRect area = m_display.geometry(capture);
    std::string packets = "packets=";
    for (int step = 0; step <= 40; ++step) {
        const int x = area.x + area.width / 4 + step * area.width / 80;
        const int y = area.y + area.height / 3 + (step % 10 < 5 ? step % 5 : 5 - step % 5) * 12;
        packets += std::to_string(x) + "," + std::to_string(y) + ",500;";
    }
    packets += std::to_string(area.x + area.width * 3 / 4) + "," + std::to_string(area.y + area.height / 3) + ",0\n";
    m_screen.reset();
    m_screen.emplace("display", "pendisplay", packets);
    ASSERT_TRUE(support::wait_until([&] {
        m_display.press(capture, "Return");
        return !m_display.find_window(kCaptureTitle);
    }));

    place_and_verify();
    m_reader.close();

    EXPECT_THAT(m_reader.log(), HasSubstr("yja screen connected"));
    // The points came from the display's pen, not from the pointer.
    EXPECT_THAT(m_reader.log("MHQAdaptor.log"), HasSubstr("42 points on SCREEN_YJA"));
    EXPECT_EQ(m_reader.result()["SigResult"][0]["Result"], "0");
    EXPECT_THAT(signature_contents(signed_content()), HasSubstr("SCREEN_YJA"));
}

/// A pen display as a second monitor to the right of the main one. The reader brings a request's document up on it,
/// and mirrors it in a small window on the main monitor.
class MirroredSigningScreen : public testing::Test {
protected:
    static constexpr support::ScreenSize kMain{1280, 1024};
    static constexpr support::ScreenSize kSide{1024, 768};

    MirroredSigningScreen() {
        std::filesystem::remove(m_reader.folder() / "libPRVN_SIGN.so");
        std::filesystem::copy_file(support::sim_folder() / "libPRVN_SIGN.so", m_reader.folder() / "libPRVN_SIGN.so");
        m_reader.configure("ScriptDevice", "3");
        m_reader.configure("HidePopMessage", "1");
    }

    /// What the screen shows there.
    QImage shot(const support::ScreenRect& area) const {
        const platform::Path file = support::home() / "screen.png";
        m_display.screenshot(file);
        return QImage(QString::fromStdString(file.string())).copy(area.x, area.y, area.width, area.height);
    }

    support::VerificationServer m_server;
    support::Display m_display{kMain, kSide};
    Reader m_reader;
    sim::DevicePlug m_screen{"display", "pendisplay", "packets=\n"};
};

/// How far apart two pictures of one size are, as the mean difference of their grey levels, 0 to 255.
double difference(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    return sum / (a.width() * a.height());
}

/// The area that the reader last said its mirror copies; empty before it has said so.
support::ScreenRect mirrored_area(const std::string& log) {
    const size_t at = log.rfind("monitor pos, l = ");
    int left = 0, top = 0, right = 0, bottom = 0;
    if (at == std::string::npos ||
        std::sscanf(log.c_str() + at, "monitor pos, l = %d, t = %d, r = %d, b = %d", &left, &top, &right, &bottom) != 4)
        return {};
    return {left, top, right - left, bottom - top};
}

TEST_F(MirroredSigningScreen, TheMirrorShowsTheDocumentAreaUntilTheReaderSwitchesBack) {
    m_reader.open(support::SamplePdf{{support::SamplePage().text(100, 500, "Contract")}}.save("合同.pdf"),
                  R"({"DocID":"mirror","MHQOpenPos":"0"})");
    const std::string window = m_reader.main_window();
    m_reader.wait_for_log("create monitor window");
    // The window manager places the windows after the reader has asked for it, so their places are waited for.
    EXPECT_TRUE(support::wait_until([&] { return m_display.geometry(window).x >= kMain.width; }))
        << "the reader went to the signing screen";

    const std::string mirror = m_display.wait_for_window("^签名屏$");
    support::ScreenRect placed{};
    EXPECT_TRUE(support::wait_until([&] {
        placed = m_display.geometry(mirror);
        return placed.x + placed.width == kMain.width && placed.y + placed.height == kMain.height;
    })) << "in the corner of the main screen, at "
        << placed.x << "," << placed.y;

    // Its picture is the document area on the signing screen, made small, as it is once the window manager has
    // maximised the reader there (the first area, of the window as it was asked to be, is shorter): much nearer to it
    // than to the whole signing screen or the main screen.
    const support::ScreenRect picture{placed.x + 9, placed.y + 20, 379, 173};
    const auto scaled = [&](const support::ScreenRect& area) {
        return shot(area).scaled(picture.width, picture.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    support::ScreenRect area{};
    double to_area = 255;
    EXPECT_TRUE(support::wait_until([&] {
        area = mirrored_area(m_reader.log());
        return area.y + area.height == kSide.height && (to_area = difference(shot(picture), scaled(area))) < 3;
    })) << to_area;
    EXPECT_GE(area.x, kMain.width) << "on the signing screen";
    EXPECT_GT(area.y, 0) << "below the reader's menus and bars";
    EXPECT_LE(area.x + area.width, kMain.width + kSide.width);
    const double to_side = difference(shot(picture), scaled({kMain.width, 0, kSide.width, kSide.height}));
    EXPECT_GT(to_side, to_area + 4) << to_area;
    EXPECT_GT(difference(shot(picture), scaled({0, 0, kMain.width, kMain.height})), to_area + 20);

    // The command to switch screens goes to the other one, here the main screen, and back; the mirror stays.
    const auto switch_screens = [&] {
        for (const char* key : {"alt+s", "Up", "Return"})
            m_display.press(window, key);
    };
    switch_screens();
    EXPECT_TRUE(support::wait_until([&] { return m_display.geometry(window).x < kMain.width; }));
    switch_screens();
    EXPECT_TRUE(support::wait_until([&] { return m_display.geometry(window).x >= kMain.width; }));
    EXPECT_EQ(m_display.geometry(m_display.wait_for_window("^签名屏$")).x, placed.x) << "one mirror, where it was";
    EXPECT_EQ(m_reader.log().find("create monitor window"), m_reader.log().rfind("create monitor window"));

    // Its switch-back button brings the reader home, and closes it.
    m_display.click({placed.x + 370 + 11, placed.y + 4 + 6});
    m_reader.wait_for_log("switch back to main screen");
    EXPECT_TRUE(support::wait_until([&] { return !m_display.find_window("^签名屏$"); }));
    EXPECT_TRUE(support::wait_until([&] { return m_display.geometry(window).x < kMain.width; }));
    m_reader.close();
}

}  // namespace
