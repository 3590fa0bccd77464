#pragma once

#include <cstdint>

// What the reader calls of the pen display's own library, libPRVN_SIGN.so. That library is not ours: it is loaded
// from the program folder when it is there.

/// A pen sample of the display, in screen pixels.
struct PenDisplayPacket {
    int32_t reserved;
    int32_t x;
    int32_t y;
    int32_t pressure;
};

enum PenDisplayItem : int32_t {
    kPenDisplayConnection = 1,  ///< 1 while the display is not connected
    kPenDisplayAxisX = 2,       ///< two int32: the range
    kPenDisplayAxisY = 3,
    kPenDisplayPressure = 4,  ///< levels
    kPenDisplayVendor = 5,    ///< text
    kPenDisplayProduct = 6,   ///< text
    kPenDisplayDriver = 7,    ///< major << 16 | minor
};

/// Told 0 when the display is detached.
using PenDisplayStateCallback = int32_t (*)(int32_t status);

#pragma GCC visibility push(default)
extern "C" {

/// Non-zero when the display is open.
int32_t openDevice();
/// 0 when the callback is set; the event is the caller's, and may be null.
int32_t setDeviceCallBack(PenDisplayStateCallback callback, void* event);
/// Non-zero when the mode is set.
int32_t setDeviceMode(int32_t customMode);
/// Non-zero with the item in `value`, which has room for 1024 bytes.
int32_t getDeviceInfo(int32_t item, void* value);
/// 1 with a packet; 0 when none came within a short while; -1 when the display can give no more.
int32_t getPackets(PenDisplayPacket* packet);
/// 0 when closed.
int32_t closeDevice();
}
#pragma GCC visibility pop
