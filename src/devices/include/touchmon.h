#pragma once

#include <cstdint>

// What the reader calls of the touch monitor's own library, libtouchmon.so. That library is not ours: it is loaded
// from the program folder when it is there.

struct TouchmonDeviceInfo {
    char vendor[40];
    char product[20];
    char version[12];
    int32_t xMin;
    int32_t yMin;
    int32_t xMax;
    int32_t yMax;
    int32_t maxPressure;
};

/// In screen pixels.
struct TouchmonPoint {
    int32_t x;
    int32_t y;
    int32_t pressure;
};

struct TouchmonButton {
    int32_t type;   ///< 2 the upper key, 8 the lower one
    int32_t value;  ///< 1 pressed
};

/// Called on the library's own thread.
struct TouchmonEvents {
    void (*onPoint)(const TouchmonPoint* point, void* context);
    void (*onButton)(const TouchmonButton* button, void* context);
    void* context;
};

#pragma GCC visibility push(default)
extern "C" {

/// 1 while a screen is connected.
int32_t GetDeviceStatus();
/// 0 with the record filled.
int32_t GetDeviceInfo(TouchmonDeviceInfo* info);
/// 0 when the callbacks are registered. The record must outlive the registration.
int32_t RegisterEvents(const TouchmonEvents* events);
/// 0 when the registration of that point callback has ended; no callback runs after it returns.
int32_t UnregisterEvents(void (*onPoint)(const TouchmonPoint* point, void* context));
}
#pragma GCC visibility pop
