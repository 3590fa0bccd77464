#include <gmock/gmock.h>

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "MHQMediaHost.h"
#include "camera.h"
#include "common/base64.h"
#include "photo_dialog.h"
#include "platform/file.h"
#include "sim/media_devices.h"
#include "sound.h"
#include "support/application.h"
#include "support/home.h"
#include "support/wait.h"
#include "ui/image.h"
#include "ui/widget_port.h"

using testing::ElementsAre;

namespace {

using sim::CameraFrame;

const CameraFrame kBlack = CameraFrame::solid(64, 48, 0, 0, 0);
const CameraFrame kStarting = CameraFrame::solid(64, 48, 0, 136, 0);
const CameraFrame kDim = CameraFrame::solid(64, 48, 25, 30, 20);
const CameraFrame kScene = CameraFrame::scene(64, 48);

int open_with(const media::CameraSettings& settings) {
    support::ManualClock clock;
    media::Camera camera(settings, clock);
    return camera.open();
}

TEST(CameraChoice, WaitsForAPictureAndSkipsBusyCameras) {
    sim::device_folder();
    EXPECT_EQ(open_with({}), media::kNoCamera) << "no camera";
    const struct {
        const char* name;
        std::vector<CameraFrame> frames;
        media::CameraSettings settings;
        int result;
    } cases[] = {
        {"only black", {kBlack}, {}, media::kNoCamera},
        {"starting, then a picture", {kBlack, kStarting, kStarting, kScene}, {}, media::kCameraOk},
        {"only the start colour", {kStarting}, {}, media::kNoCamera},
        {"dim but within the range", {kDim}, {.colour_range = 30}, media::kNoCamera},
        {"dim beyond the range", {kDim}, {.colour_range = 29}, media::kCameraOk},
        {"not the only one allowed",
         {kScene},
         {.camera_name = "Other", .camera_name_only = true},
         media::kNoCameraList},
    };
    for (const auto& c : cases) {
        const sim::Camera camera("cam", "Desk Camera", c.frames);
        EXPECT_EQ(open_with(c.settings), c.result) << c.name;
    }

    const sim::Camera busy("a", "Busy Camera", {kScene}, true);
    const sim::Camera free("b", "Free Camera", {kScene});
    EXPECT_EQ(open_with({}), media::kCameraBusy) << "the first camera is the named one, and it is in use";
    EXPECT_EQ(open_with({.camera_name = "Free"}), media::kCameraOk);
    EXPECT_EQ(open_with({.camera_id = 0, .camera_name = "absent"}), media::kCameraOk) << "falls back to the free one";
}

TEST(MediaHost, TakesPhotosOfAnOpenCamera) {
    sim::device_folder();
    const sim::Camera camera("cam", "Desk Camera", {kBlack, kScene});
    EXPECT_THAT(MHQMediahostWindow::camera_names(), ElementsAre("Desk Camera"));
    MHQMediahostWindow host;
    char* text = nullptr;
    long length = 0;
    EXPECT_EQ(host.showProview(false, false), 0);
    EXPECT_EQ(host.captureMemImage(&text, length, 0, 100), -10003) << "no camera open";
    host.showProview(true, true);
    EXPECT_EQ(host.captureMemImage(&text, length, 0, 100), -10005);

    ASSERT_EQ(host.openCamera(), 0);
    EXPECT_EQ(host.openCamera(), 0) << "opened already";
    const platform::Path photo = support::home() / "签名人.jpg";
    ASSERT_EQ(host.captureFileImage(photo.c_str(), 7, 100), 0);
    const auto jpeg = platform::read_file(photo);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(ui::decode_image(*jpeg).size(), QSize(64, 48));
    EXPECT_THAT(Bytes(jpeg->begin(), jpeg->begin() + 2), ElementsAre(0xFF, 0xD8)) << "format 7 is JPEG";

    ASSERT_EQ(host.captureMemImage(&text, length, 3, 100), 0);
    const Bytes png = base64_decode(std::string_view(text, length));
    EXPECT_THAT(Bytes(png.begin(), png.begin() + 4), ElementsAre(0x89, 'P', 'N', 'G'));
    EXPECT_EQ(host.captureFileImage((support::home() / "no folder" / "x.png").c_str(), 3, 0), -10009);

    EXPECT_EQ(host.closeCamera(), 0);
    EXPECT_EQ(host.captureFileImage(photo.c_str(), 0, 0), -10001);
    EXPECT_EQ(host.closeCamera(), 0);
}

TEST(MediaHost, PreviewsInTheHostsRectangleAndSaysWhenTheCameraHasClosed) {
    const support::Application application;
    sim::device_folder();
    const sim::Camera camera("cam", "Desk Camera", {kScene});
    QWidget page;
    page.resize(300, 200);
    const ui::WidgetPort port(&page);
    MHQMediahostWindow host;
    EXPECT_EQ(host.setActiveXWnd(port.handle(), 20, 10, 180, 130), 0);
    ASSERT_EQ(host.openCamera(), 0);
    EXPECT_EQ(host.showProview(true, false), 0) << "in the host, without a dialog";
    const auto shown = [&] {
        const auto* label = page.findChild<QLabel*>();
        EXPECT_TRUE(label);
        EXPECT_EQ(label ? label->geometry() : QRect(), QRect(20, 10, 160, 120));
        return label ? label->pixmap().toImage() : QImage();
    };
    const QImage preview = shown();
    ASSERT_EQ(preview.size(), QSize(160, 120)) << "scaled to the rectangle";
    EXPECT_EQ(preview.pixelColor(80, 60), QColor(250, 250, 250)) << "the scene's bright square in the middle";

    EXPECT_EQ(host.closeCamera(), 0);
    const QImage closed = shown();
    EXPECT_EQ(closed.pixelColor(150, 110), QColor(Qt::black));
    int white = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x)
            white += closed.pixelColor(x, y).lightness() > 200;
    EXPECT_GT(white, 20) << "the notice at the top left";
}

TEST(MediaHost, RecordsVideoUntilStopped) {
    sim::device_folder();
    const sim::Camera camera("cam", "Desk Camera", {kScene});
    MHQMediahostWindow host;
    const platform::Path video = support::home() / "video.avi";
    EXPECT_EQ(host.startVideo(video.c_str(), 0, 0), -10001) << "no camera, no writer";
    ASSERT_EQ(host.openCamera(), 0);
    ASSERT_EQ(host.startVideo(video.c_str(), 0, 0), 0);
    EXPECT_EQ(host.stopVideo(), 0);
    EXPECT_TRUE(platform::file_exists(video));
}

std::vector<int16_t> voice() {
    constexpr int kCount = 1600;
    std::vector<int16_t> samples;
    samples.reserve(kCount);
    for (int i = 0; i < kCount; ++i)
        samples.push_back(static_cast<int16_t>((i % 40 - 20) * 300));
    return samples;
}

TEST(MediaHost, KeepsTheVoiceEvenWhenItIsTooQuiet) {
    sim::device_folder();
    MHQMediahostWindow host;
    char* text = nullptr;
    long length = 7;
    EXPECT_EQ(host.getMemAudio(&text, length), -30001);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(host.startAudio("", 0, 0), -20000) << "no microphone";

    const platform::Path copy = support::home() / "声音.wav";
    {
        const sim::Microphone microphone("mic", voice());
        ASSERT_EQ(host.startAudio(copy.c_str(), 0, 0), 0);
        EXPECT_EQ(host.stopAudio(), 0);
        ASSERT_EQ(host.getMemAudio(&text, length), 0);
        EXPECT_EQ(platform::read_file(copy), base64_decode(std::string_view(text, length)));
    }
    {
        const sim::Microphone silent("mic", std::vector<int16_t>(1600, 0));
        ASSERT_EQ(host.startAudio("", 0, 0), 0);
        EXPECT_EQ(host.stopAudio(), -20002);
        ASSERT_EQ(host.getMemAudio(&text, length), 0) << "handed out all the same";
        EXPECT_EQ(media::wav_level(base64_decode(std::string_view(text, length))), 0);

        ASSERT_EQ(host.startAudio((support::home() / "no folder" / "x.wav").c_str(), 0, 0), 0);
        EXPECT_EQ(host.stopAudio(), -10011) << "the copy cannot be made";
    }
    const sim::Microphone without_control("mic", voice(), -1);
    EXPECT_EQ(host.startAudio("", 0, 0), -20000);
}

TEST(WavLevel, ReadsEachSampleWidth) {
    const struct {
        const char* name;
        media::Pcm pcm;
        int64_t level;
    } cases[] = {
        {"8-bit silence", {8000, 1, 8, Bytes(100, 128)}, 0},
        {"8-bit", {8000, 1, 8, Bytes{128, 130, 120}}, 10},
        {"16-bit stereo", {8000, 2, 16, Bytes{0x10, 0x00, 0xF0, 0xFF}}, 32},
        {"24-bit", {8000, 1, 24, Bytes{0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00}}, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(media::wav_level(media::wav_file(c.pcm)), c.level) << c.name;
    Bytes cut = media::wav_file({8000, 1, 16, Bytes(10)});
    cut.resize(30);
    EXPECT_EQ(media::wav_level(cut), -1);
    EXPECT_EQ(media::wav_level(to_bytes("RIFF....WAVEfmt ")), -1);
}

}  // namespace

namespace {

TEST(PhotoDialog, TakesRetakesAndKeepsTheLastPhoto) {
    const support::Application application;
    sim::device_folder();
    const sim::Camera camera("cam", "Desk Camera", {kScene});
    support::ManualClock clock;
    media::Camera source({}, clock);
    ASSERT_EQ(source.open(), media::kCameraOk);
    media::PhotoDialog dialog(source);
    const auto button = [&](const char* text) {
        for (QPushButton* candidate : dialog.findChildren<QPushButton*>())
            if (candidate->text() == text)
                return candidate;
        return static_cast<QPushButton*>(nullptr);
    };
    QTimer::singleShot(0, &dialog, [&] {
        ASSERT_TRUE(support::Application::run_until([&] { return !dialog.findChild<QLabel*>()->pixmap().isNull(); }));
        EXPECT_FALSE(button("完成")->isEnabled());
        button("拍照")->click();
        EXPECT_FALSE(dialog.photo().empty());
        button("重拍")->click();
        EXPECT_TRUE(dialog.photo().empty());
        EXPECT_FALSE(button("完成")->isEnabled());
        button("拍照")->click();
        button("完成")->click();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    const Bytes jpeg = base64_decode(dialog.photo());
    EXPECT_EQ(ui::decode_image(jpeg).size(), QSize(64, 48));
}

}  // namespace
