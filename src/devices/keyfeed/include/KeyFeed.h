#pragma once

#include <cstdint>

#include "platform/message_port.h"

// Turns the keys of the signing screen's key pad into messages: kKeyFeedMessage, posted to the window that
// RequestGetData names, with wParam kKeyFeedTag and the key bit mask in lParam.
//
// With a repeat interval, a change of keys posts the keys held both before and after at once, and while a key pad is
// connected the keys held now are posted once per interval, so a key pressed from the released state first shows in
// those. With an interval of 0 every report posts its keys.

constexpr uint32_t kKeyFeedMessage = 20291;
constexpr uint64_t kKeyFeedTag = 0x4B657943;  // "KeyC"
/// What a caller passes to Init, so that a library of another kind by this name does nothing.
constexpr int32_t kKeyFeedGuard = 0x5E7A11ED;

enum KeyFeedInit : int32_t { kKeyFeedWrongGuard = 0, kKeyFeedStarted = 1, kKeyFeedNoDeviceManager = -3 };

#pragma GCC visibility push(default)
extern "C" {

/// A KeyFeedInit. Once started, it gives kKeyFeedStarted whatever the guard.
int32_t Init(int32_t guard);
/// Stops everything. 1.
int32_t End();
int32_t Exit();
/// 0 before a successful Init; else the window becomes the receiver and the result is 1.
int32_t RequestGetData(platform::WindowHandle window);
/// In milliseconds, 200 after Init; 0 turns repeating off. 1.
int32_t SetRepeatIntervalTime(int32_t interval);
}
#pragma GCC visibility pop
