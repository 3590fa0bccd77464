#pragma once

#include <cstdint>

#include "platform/message_port.h"

// What the reader calls of the tablet driver's library, libWintab32.so: pen tablets and pen displays. That library is
// not ours: it is loaded from the program folder when it is there. It posts kWinTabPacket (wParam the packet's serial
// number, lParam the context) to the window of a context for every packet, and kWinTabPacketExt for every event of an
// extension such as the express keys.

using WinTabContext = uintptr_t;

constexpr uint32_t kWinTabPacket = 0x7FF0;
constexpr uint32_t kWinTabPacketExt = 0x7FF8;

/// Categories of WTInfoA.
enum WinTabCategory : uint32_t {
    kWinTabDefaultContext = 3,
    kWinTabDefaultSystemContext = 4,
    kWinTabExtensions = 300,  ///< + the extension's index
};
/// Items of an extension's category.
enum WinTabExtensionItem : uint32_t { kWinTabExtensionTag = 2, kWinTabExtensionMask = 3 };
constexpr uint32_t kWinTabExpressKeys = 8;

enum WinTabPacketData : uint32_t {
    kWinTabButtons = 0x0040,
    kWinTabX = 0x0080,
    kWinTabY = 0x0100,
    kWinTabNormalPressure = 0x0400,
};
constexpr uint32_t kWinTabMessages = 0x0004;  ///< the option that makes the driver post its packets

struct WinTabContextRecord {
    uint32_t options;
    uint32_t packetData;
    uint32_t packetMode;
    int32_t outExtX;
    int32_t outExtY;
    int32_t sysOrgX;
    int32_t sysOrgY;
    int32_t sysExtX;
    int32_t sysExtY;
};

struct WinTabPacket {
    uint32_t buttons;
    int32_t x;
    int32_t y;
    uint32_t normalPressure;
};

struct WinTabExpressKeyPacket {
    WinTabPacket base;
    uint8_t tablet;
    uint8_t control;
    uint8_t location;
    uint8_t reserved;
    uint32_t state;
};

enum WinTabKeyProperty : uint16_t { kWinTabKeyAvailable = 2, kWinTabKeyOverride = 5, kWinTabKeyOverrideName = 6 };

struct WinTabExtensionProperty {
    uint8_t version;
    uint8_t tablet;
    uint8_t control;
    uint8_t function;
    uint16_t property;
    uint16_t reserved;
    uint32_t dataSize;
    uint8_t data[32];
};

#pragma GCC visibility push(default)
extern "C" {

/// The size of what was written to `out`; 0 when the category or item is unknown. Category 0 asks whether the driver
/// is there at all.
uint32_t WTInfoA(uint32_t category, uint32_t index, void* out);
/// 0 when it cannot be opened.
WinTabContext WTOpenA(platform::WindowHandle window, WinTabContextRecord* record, int32_t enable);
int32_t WTClose(WinTabContext context);
int32_t WTEnable(WinTabContext context, int32_t enable);
/// Non-zero with the packet of that serial number in `packet`.
int32_t WTPacket(WinTabContext context, uint32_t serial, void* packet);
int32_t WTGetA(WinTabContext context, WinTabContextRecord* record);
int32_t WTSetA(WinTabContext context, WinTabContextRecord* record);
int32_t WTOverlap(WinTabContext context, int32_t toTop);
int32_t WTSave(WinTabContext context, void* saveInfo);
int32_t WTConfig(WinTabContext context, platform::WindowHandle window);
WinTabContext WTRestore(platform::WindowHandle window, void* saveInfo, int32_t enable);
int32_t WTExtSet(WinTabContext context, uint32_t extension, WinTabExtensionProperty* property);
int32_t WTExtGet(WinTabContext context, uint32_t extension, WinTabExtensionProperty* property);
int32_t WTQueueSizeSet(WinTabContext context, int32_t size);
int32_t WTDataPeek(WinTabContext context, uint32_t begin, uint32_t end, int32_t maximum, void* packets, int32_t* count);
int32_t WTPacketsGet(WinTabContext context, int32_t maximum, void* packets);
}
#pragma GCC visibility pop
