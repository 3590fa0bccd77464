#pragma once

#include <cstdint>

// What the tablet library calls of the outside USB check, libTbUsbChk.so. That library is not ours: it is loaded from
// the program folder when it is there.

struct UsbIdEntry {
    uint16_t vendorId;
    uint16_t productId;
};

/// Room that a caller gives.
constexpr int32_t kUsbIdEntries = 64;

#pragma GCC visibility push(default)
extern "C" {

/// Fills at most kUsbIdEntries entries, one for each device on the USB bus, and gives how many.
int32_t EnumUsbID(UsbIdEntry* entries);
}
#pragma GCC visibility pop
