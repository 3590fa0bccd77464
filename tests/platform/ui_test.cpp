#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <future>

#include "platform/notice.h"
#include "support/application.h"
#include "support/display.h"
#include "ui/image.h"
#include "ui/widget_port.h"

TEST(Gif, AnotherDecoderSeesTheSamePixels) {
    QImage image(3, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgb(1, 2, 3));
    image.setPixel(1, 0, qRgba(9, 9, 9, 100));
    image.setPixel(2, 0, qRgb(255, 255, 255));

    const Bytes gif = ui::encode_image(image, ui::ImageFormat::kGif);
    EXPECT_EQ(to_hex(support::run({"convert", "gif:-", "-depth", "8", "rgba:-"}, gif).output),
              "010203FF"
              "FFFFFF00"
              "FFFFFFFF");
}

TEST(Images, EveryFormatComesBackAlikeAndRubbishDoesNot) {
    QImage gradient(64, 64, QImage::Format_RGB32);  // 4096 colours.
    for (int i = 0; i < 64 * 64; ++i)
        gradient.setPixel(i % 64, i / 64, qRgb(4 * (i % 64), 4 * (i / 64), 0));

    using ui::ImageFormat;
    for (const auto format : {ImageFormat::kBmp, ImageFormat::kGif, ImageFormat::kJpeg, ImageFormat::kPng}) {
        const QImage decoded = ui::decode_image(ui::encode_image(gradient, format));
        ASSERT_EQ(decoded.size(), gradient.size());
        EXPECT_NEAR(qRed(decoded.pixel(50, 10)), 200, 16);
        EXPECT_NEAR(qGreen(decoded.pixel(50, 10)), 40, 16);
    }
    EXPECT_TRUE(ui::decode_image("GIF89a").isNull());
    EXPECT_TRUE(ui::decode_image("P1 1 1 0 ").isNull());
}

TEST(WidgetPort, DeliversOnTheUiThread) {
    const support::Application application;
    QWidget widget;
    std::thread::id handled_on;
    const ui::WidgetPort port(&widget, [&](const platform::Message&) {
        handled_on = std::this_thread::get_id();
        return 0;
    });
    std::async(std::launch::async, [&] { platform::post_message(port.handle(), {1}); }).wait();
    EXPECT_TRUE(application.run_until([&] { return handled_on == std::this_thread::get_id(); }));
    EXPECT_EQ(ui::widget_of(port.handle()), &widget);
}

TEST(WidgetPort, ShowsTheNoticeOfALibraryWithoutAToolkit) {
    const support::Application application;
    QWidget widget;
    const ui::WidgetPort port(&widget);
    QString shown;
    QTimer::singleShot(0, [&] {
        auto* box = widget.findChild<QMessageBox*>();
        shown = box->text();
        box->accept();
    });
    platform::show_notice(port.handle(), "读消息失败");
    EXPECT_EQ(shown, "读消息失败");
}

TEST(Display, FindsAWindowByItsChineseTitleAndTypesIntoIt) {
    const support::Display display;
    const support::Application application;
    QLineEdit field;
    field.setWindowTitle("墨痕签");
    field.show();
    ASSERT_TRUE(application.run_until([&] { return field.isActiveWindow(); }));

    const std::string window = display.wait_for_window("^墨痕签$");
    EXPECT_EQ(display.geometry(window).width, field.width());
    display.type(window, "-pin 12");
    EXPECT_TRUE(application.run_until([&] { return field.text() == "-pin 12"; }));
}
