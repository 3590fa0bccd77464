/*
 * Checks the image formats, the messages to widgets and the state of the keyboard against Qt, an X
 * display and outside programs. The objects for the display and the application stand first in a
 * test because widgets and X connections need them and must go before them. Whatever comes through
 * the X server arrives later, so the tests run the event loop or poll until it shows.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <future>

#include "platform/notice.h"
#include "support/application.h"
#include "support/display.h"
#include "ui/image.h"
#include "ui/keyboard.h"

// Last: Xlib defines names such as Status and None as macros.
#include <X11/Xlib.h>
#include "ui/widget_port.h"

TEST(Gif, AnotherDecoderSeesTheSamePixels) {
    QImage image(3, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgb(1, 2, 3));
    image.setPixel(1, 0, qRgba(9, 9, 9, 100));
    image.setPixel(2, 0, qRgb(255, 255, 255));

    const Bytes gif = ui::encode_image(image, ui::ImageFormat::kGif);
    // GIF knows only visible or transparent pixels, so the one with alpha 100 becomes fully
    // transparent. The white pixel must stay opaque although the transparent one decodes to the
    // same colour.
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
        // At column 50 and row 10 the colour is 4 * 50 = 200 and 4 * 10 = 40. The tolerance covers
        // JPEG's losses and the 256 colours that GIF can hold of the 4096.
        EXPECT_NEAR(qRed(decoded.pixel(50, 10)), 200, 16);
        EXPECT_NEAR(qGreen(decoded.pixel(50, 10)), 40, 16);
    }
    EXPECT_TRUE(ui::decode_image("GIF89a").isNull());
    // A complete picture of one pixel in the PBM format, which Qt itself can read: formats outside
    // the supported ones are turned away too.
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
    // The wait ends when the message is posted, not when it is handled; that takes the event loop
    // below. Until then the id is that of no thread and equals none.
    std::async(std::launch::async, [&] { platform::post_message(port.handle(), {1}); }).wait();
    EXPECT_TRUE(application.run_until([&] { return handled_on == std::this_thread::get_id(); }));
    EXPECT_EQ(ui::widget_of(port.handle()), &widget);
}

TEST(WidgetPort, ShowsTheNoticeOfALibraryWithoutAToolkit) {
    const support::Application application;
    QWidget widget;
    const ui::WidgetPort port(&widget);
    QString shown;
    // Queued beforehand, because show_notice returns only after the box is closed. The timer fires
    // inside the box's own event loop, finds it as a child of the widget and accepts it.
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
    // Keys go to the active window, so typing must wait for it.
    ASSERT_TRUE(application.run_until([&] { return field.isActiveWindow(); }));

    const std::string window = display.wait_for_window("^墨痕签$");
    EXPECT_EQ(display.geometry(window).width, field.width());
    // The leading dash must arrive as text and not be taken for an option.
    display.type(window, "-pin 12");
    EXPECT_TRUE(application.run_until([&] { return field.text() == "-pin 12"; }));
}

TEST(Keyboard, OnlyTheLeftHandCtrlAndShiftTogetherCount) {
    constexpr ui::LeftModifierCodes kCodes{37, 50};  // Where a PC keyboard has them; the right-hand ones are 105, 62.
    struct Case {
        std::vector<unsigned> held;
        bool counts;
    };
    const Case cases[] = {
        {{37, 50}, true},   {{37, 50, 105, 62, 38}, true},
        {{105, 62}, false}, {{37, 62}, false},
        {{105, 50}, false}, {{37}, false},
        {{}, false},        {{36, 51, 49}, false},  // Neighbouring bits.
    };
    for (const Case& c : cases) {
        ui::KeyMap keys{};
        // One bit for each key code: 37 is bit 5 of byte 4, and 50 is bit 2 of byte 6.
        for (const unsigned code : c.held)
            keys[code / 8] |= static_cast<std::uint8_t>(1U << (code % 8));
        EXPECT_EQ(ui::left_control_and_shift_held(keys, kCodes), c.counts) << testing::PrintToString(c.held);
    }

    ui::KeyMap all{};
    all.fill(0xFF);
    // Code 0 is what Xlib gives for a key that does not exist. Its bit is set here and still must
    // not count.
    EXPECT_FALSE(ui::left_control_and_shift_held(all, {0, 50})) << "a key the keyboard lacks";
}

// Keys pressed through xdotool and released when the object goes away, each step awaited in the X server's key map.
class HeldKeys {
public:
    explicit HeldKeys(const std::vector<std::string>& names) : m_names(names) {
        for (const std::string& name : names)
            m_codes.push_back(XKeysymToKeycode(m_display.get(), XStringToKeysym(name.c_str())));
        xdotool("keydown");
        // xdotool has a connection of its own, so its exit does not prove that this one sees the
        // keys as held.
        if (!support::wait_until([&] { return std::ranges::all_of(held(), std::identity{}); }))
            throw std::runtime_error("the keys were not pressed");
    }
    ~HeldKeys() {
        xdotool("keyup");
        // A destructor must not throw, so the failure is recorded instead. The display closes only
        // after this body, when the members are destroyed.
        if (!support::wait_until([&] { return std::ranges::none_of(held(), std::identity{}); }))
            ADD_FAILURE() << "the keys stay held";
    }

private:
    void xdotool(const char* action) const {
        std::vector<std::string> arguments{"xdotool", action};
        arguments.insert(arguments.end(), m_names.begin(), m_names.end());
        EXPECT_EQ(support::run(arguments).status, 0);
    }
    std::vector<bool> held() const {
        // 32 bytes are 256 bits, one for each possible key code.
        char keys[32] = {};
        XQueryKeymap(m_display.get(), keys);
        std::vector<bool> held;
        for (const unsigned code : m_codes)
            held.push_back((keys[code / 8] >> (code % 8) & 1) != 0);
        return held;
    }

    std::unique_ptr<::Display, int (*)(::Display*)> m_display{XOpenDisplay(nullptr), XCloseDisplay};
    std::vector<std::string> m_names;
    std::vector<unsigned> m_codes;
};

TEST(Keyboard, AsksTheXServerWhichKeysAreHeld) {
    const support::Display display;
    // xdotool presses a modifier's first key before any other key of that modifier: with the modifiers cleared, it
    // presses the right-hand keys alone. The key codes stay what they were.
    ASSERT_EQ(support::run({"xmodmap", "-e", "clear control", "-e", "clear shift"}).status, 0);
    // Without this, keys already held at the start could pass for the ones pressed below.
    EXPECT_FALSE(ui::left_control_and_shift_held());
    {
        // The scope releases the keys before the next pair is pressed; otherwise a left-hand key
        // left over could complete the pair.
        const HeldKeys keys({"Control_R", "Shift_R"});
        EXPECT_FALSE(ui::left_control_and_shift_held());
    }
    {
        const HeldKeys keys({"Control_L", "Shift_R"});
        EXPECT_FALSE(ui::left_control_and_shift_held());
    }
    {
        const HeldKeys keys({"Control_L", "Shift_L"});
        EXPECT_TRUE(ui::left_control_and_shift_held());
    }
    EXPECT_FALSE(ui::left_control_and_shift_held());
}
