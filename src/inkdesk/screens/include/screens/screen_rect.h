#pragma once

#include <QRect>
#include <optional>
#include <vector>

#include "common/app_config.h"
#include "common/json_param.h"
#include "common/sign_device.h"

/// What decides where the reader's window goes for a screen: screen 0 is the main screen, 1 the signing screen.
struct ScreenChoice {
    ScreenLocation requested;  ///< ExtScrLocation of the request
    bool using_left_top = false;
    int reader_left = 0;
    int reader_top = 0;
    DeviceKind script_device = DEVICE_NULL;
    std::vector<QRect> screens;  ///< of the system, the main one first
};

ScreenChoice screen_choice(const JsonParam* param, const AppConfig& config, DeviceKind script_device,
                           std::vector<QRect> screens);

/// The rectangle of a screen, from the request, the settings, a signing screen of fixed size, or the system, in that
/// order. Nothing, with a log line, when there is no second screen to be had.
std::optional<QRect> get_screen_rect(int index, const ScreenChoice& choice);

/// For signing screens of a fixed size, which lie to the right of the main screen.
std::optional<QRect> get_fixed_screen_rect(int index, const ScreenChoice& choice);

/// The screen that the switch command goes to from the current one.
int choose_sign_screen(int current, int screen_count);
