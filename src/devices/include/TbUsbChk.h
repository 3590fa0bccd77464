#pragma once

#include <cstdint>

// What the tablet library calls of the outside USB check, libTbUsbChk.so. That library is not ours: it is loaded from
// the absolute path that the key tree names under kUsbCheckKey, kUsbCheckValue (where the maker's set-up puts it),
// else from the program folder; never from a search path.

constexpr const char* kUsbCheckKey = R"(SOFTWARE\TabletBridge)";
constexpr const char* kUsbCheckValue = "UsbCheckLibrary";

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
