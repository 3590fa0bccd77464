/*
 * Checks which rectangle a window gets on a given screen, and which screen the switch goes to
 * next. The choice is a plain value with the screens in it, so no real monitors are needed.
 */
#include <gtest/gtest.h>

#include "screens/screen_rect.h"

namespace {

const QRect kMain(0, 0, 1920, 1080);
const QRect kSecond(1920, 0, 1280, 800);

// By default there are two screens side by side and no particular device, so each case names only
// what differs.
ScreenChoice choice(ScreenLocation requested, DeviceKind kind = DEVICE_NULL,
                    std::vector<QRect> screens = {kMain, kSecond}) {
    return {.requested = requested, .script_device = kind, .screens = std::move(screens)};
}

TEST(ScreenRect, ComesFromTheRequestTheSettingsAFixedSizeOrTheSystem) {
    const ScreenLocation unset;
    // The settings count here because nothing was requested.
    ScreenChoice configured = choice(unset);
    configured.using_left_top = true;
    configured.reader_left = 100;
    configured.reader_top = 50;
    // A position applies to screen 0 only if it lies on the main screen; otherwise screen 0 gets
    // the whole main screen. Screen 1 takes it wherever it lies. Fixed sizes start at the second
    // screen's corner, and without that screen there is no rectangle.
    const struct {
        const char* name;
        int index;
        ScreenChoice choice;
        std::optional<QRect> rect;
    } cases[] = {
        {"corner of the main screen, for screen 0", 0, choice({0, 0}), QRect(0, 0, 1024, 768)},
        {"corner of the main screen, for screen 1", 1, choice({0, 0}), QRect(0, 0, 1024, 768)},
        {"a position for screen 0 elsewhere", 0, choice({1920, 0}), kMain},
        {"a position for screen 1", 1, choice({1920, 0}), QRect(1920, 0, 1024, 768)},
        {"the settings, for screen 1", 1, configured, QRect(100, 50, 1024, 768)},
        {"the settings, for screen 0 elsewhere", 0, configured, kMain},
        {"the system's second screen", 1, choice(unset), kSecond},
        {"a fixed-size signing screen", 1, choice(unset, SCREEN_MORGAN10), QRect(1920, 0, 1024, 600)},
        {"a larger fixed-size signing screen", 1, choice(unset, SCREEN_WACOM_300), QRect(1920, 0, 1280, 800)},
        {"a fixed-size screen's main screen", 0, choice(unset, SCREEN_YJA), kMain},
        {"a single screen", 1, choice(unset, DEVICE_NULL, {kMain}), std::nullopt},
        {"a single screen, with a fixed size", 1, choice(unset, SCREEN_MORGAN10, {kMain}), std::nullopt},
        {"no third screen", 2, choice(unset), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(get_screen_rect(c.index, c.choice), c.rect) << c.name;
}

// With a single screen the switch stays at 0; with two it alternates.
TEST(ScreenRect, TheSwitchGoesToTheSigningScreenAndBack) {
    EXPECT_EQ(choose_sign_screen(0, 1), 0);
    EXPECT_EQ(choose_sign_screen(0, 2), 1);
    EXPECT_EQ(choose_sign_screen(1, 2), 0);
}

}  // namespace
