/*
 * Checks how a signing time is put into words, drawn beside a signature image and delivered
 * through the imaging library. The first tests call the drawing functions directly and measure the
 * visible pixels; the last goes through CClockImagingApp, whose calls build on one another:
 * settings, then source image, then time or target size, then output.
 */
#include <gtest/gtest.h>

#include "ClockImaging.h"
#include "support/application.h"
#include "time_picture.h"
#include "ui/image.h"

namespace {

constexpr const char* kTime = "202410280703";

TimeSettings settings(int position, int show_type = 2) {
    AppConfig config;
    config.TimeImagePos = position;
    config.TimeShowType = show_type;
    config.TimeColor = 0xFF0000;
    return TimeSettings::from(config);
}

QImage blank_signature() {
    QImage image(300, 150, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

QRect opaque_bounds(const QImage& image) {
    // Starts as a null rectangle, which uniting ignores, so an image without a visible pixel gives
    // a null result.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            bounds |= qAlpha(image.pixel(x, y)) > 0 ? QRect(x, y, 1, 1) : QRect();
    }
    return bounds;
}

}  // namespace

TEST(TimeImage, EachShowTypeHasItsText) {
    const char* const texts[] = {"2024年10月28日 07时03分", "2024年10月28日", "2024/10/28 07:03", "2024/10/28"};
    for (int type = 1; type <= 4; ++type)
        EXPECT_EQ(settings(1, type).shown_time("20241028070359+08'00'"), texts[type - 1]);
    EXPECT_EQ(settings(1, 3).shown_time("20241"), "2024/1/41 :");
}

TEST(TimeImage, TheTimeIsWrittenInItsOwnArea) {
    // Qt needs an application object before it can draw text.
    const support::Application application;
    const struct {
        int position;
        QSize canvas;
        QRect area;
    } cases[] = {
        {1, {300, 150}, {30, 50, 240, 50}},
        {2, {300, 200}, {0, 148, 300, 52}},
        {3, {692, 150}, {300, 80, 392, 70}},
        {9, {300, 200}, {0, 148, 300, 52}},
    };
    for (const auto& c : cases) {
        // Position 1 keeps the canvas, 2 extends it downwards and 3 to the right; the unknown 9
        // behaves like 2.
        const TimeSettings s = settings(c.position);
        const QImage picture = finished(with_time(blank_signature(), s.shown_time(kTime), s), 170);
        EXPECT_EQ(picture.size(), c.canvas) << c.position;
        EXPECT_TRUE(c.area.contains(opaque_bounds(picture))) << c.position;
        // The lower limit catches text that is missing or far too small, which would also lie
        // inside the area: for 240 pixels it must exceed 180.
        EXPECT_GT(opaque_bounds(picture).width(), c.area.width() * 3 / 4) << c.position;
    }
}

TEST(TimeImage, TheLibraryWhitensFitsAndReportsFailure) {
    const support::Application application;
    QImage signature = blank_signature();
    signature.setPixel(1, 1, qRgb(200, 200, 200));
    signature.setPixel(2, 1, qRgb(171, 171, 170));
    const std::string bmp = to_text(ui::encode_image(signature, ui::ImageFormat::kBmp));

    CClockImagingApp imaging;
    std::string out(CClockImagingApp::kOutputCapacity, '\0');
    int length = 0;
    // Evaluated anew at each use, because every successful call overwrites the buffer and sets the
    // length.
    const auto result = [&] { return ui::decode_image(out.substr(0, length)); };
    // The codes follow the missing step: 103 before the settings are loaded, 104 without a source
    // image, and 101 for a zero width or no target size.
    EXPECT_EQ(imaging.get_time_image(out.data(), length, CClockImagingApp::kGif, false), 103);
    imaging.init_appconfig_param();
    EXPECT_EQ(imaging.resample_image(out.data(), length, CClockImagingApp::kGif), 104);
    ASSERT_EQ(imaging.set_src_image(bmp.data(), static_cast<int>(bmp.size()), CClockImagingApp::kBmp), 0);
    EXPECT_EQ(imaging.set_target_size(0, 10), 101);
    EXPECT_EQ(imaging.resample_image(out.data(), length, CClockImagingApp::kGif), 101);

    ASSERT_EQ(imaging.set_time_data(kTime, 12), 0);
    EXPECT_EQ(imaging.get_time_image(out.data(), length, 99, false), 104);
    ASSERT_EQ(imaging.get_time_image(out.data(), length, CClockImagingApp::kGif, false), 0);
    // The light grey 200 pixel has become transparent, while 171, 171, 170 keeps its colour.
    EXPECT_EQ(qAlpha(result().pixel(1, 1)), 0);
    EXPECT_EQ(result().pixel(2, 1), qRgb(171, 171, 170));

    ASSERT_EQ(imaging.set_target_size(100, 100), 0);
    ASSERT_EQ(imaging.resample_image(out.data(), length, CClockImagingApp::kGif), 0);
    // The proportions are kept: 300 by 150 fits into 100 by 100 as 100 by 50.
    EXPECT_EQ(result().size(), QSize(100, 50));
}
