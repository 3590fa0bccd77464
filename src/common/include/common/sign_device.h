#pragma once

#include <cstdint>

/// The kinds of signing device. The numbers cross deliverables.
enum DeviceKind : int32_t {
    DEVICE_NULL = 2000,
    FINGER_FR4600 = 2002,
    FINGER_KAVE = 2003,
    PAD_PENTAB = 2004,
    PAD_KAVE = 2005,
    SCREEN_WACOM_300 = 2006,
    SCREEN_WACOM_500 = 2007,
    SCREEN_MORGAN10 = 2008,
    SCREEN_MORGAN195 = 2009,
    SCREEN_MORGAN215 = 2010,
    SCREEN_MORGAN21 = 2011,
    SCREEN_EGALAXY195 = 2012,
    SCREEN_EGALAXY185 = 2013,
    SCREEN_WACOM10 = 2014,
    SCREEN_YJA = 2015,
    SCREEN_STANDARD_TOUCH = 2016,
    TAB = 2017,
};

/// A screen that the reader's window can be shown on for signing.
constexpr bool is_signing_screen(DeviceKind kind) {
    return kind >= SCREEN_MORGAN10 && kind <= TAB;
}

/// A signing screen whose pen the reader reads itself and passes on to the capture dialog.
constexpr bool is_driven_screen(DeviceKind kind) {
    return kind >= SCREEN_MORGAN10 && kind <= SCREEN_YJA;
}

/// What the reader has found attached. It hands this to the signing engine, and the engine to the capture adaptor.
struct tagSignDevice {
    bool has_ukey = false;
    DeviceKind finger_device = DEVICE_NULL;
    DeviceKind script_device = DEVICE_NULL;
    int32_t reserved = 0;
};
