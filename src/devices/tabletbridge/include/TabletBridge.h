#pragma once

#include <cstdint>

#include "pen_device_info.h"
#include "platform/message_port.h"

// The USB pen tablet with a signing area and two pad keys, OK and CANCEL. One tablet is open in a process at a time.
//
//   TBGetStatus, TBInit, then TBPacketsGet once for each kTabletMessage, TBClearSig between attempts, TBClose.

/// The message posted after every packet, registered under this name; kTabletMessage when that fails. Pen packets
/// carry (x << 16) | y and kTabletPenFlag | pressure; a reset carries 0 and kTabletPenFlag; a key carries 0 and
/// kTabletOkKey or kTabletCancelKey.
constexpr const char* kTabletMessageName = "TB35USBDeviceMessage2011";
constexpr uint32_t kTabletMessage = 0x7FEA;
constexpr int64_t kTabletPenFlag = 0x28000000;
constexpr int64_t kTabletOkKey = 0x58000011;
constexpr int64_t kTabletCancelKey = 0x58000012;

enum TabletButton : uint8_t { kTabletButtonNone = 0, kTabletButtonOk = 0x11, kTabletButtonCancel = 0x12 };

#pragma pack(push, 1)
/// One pen report or key. The bytes after `button` are always 0, so the button may be read as the 32-bit value at
/// offset 13.
struct TabletPacket {
    int32_t x;         ///< smoothed while the pen touches, else raw; 0 to 6144
    int32_t y;         ///< 0 to 3072; raw in the packet of a reset
    int32_t pressure;  ///< 0 unless the pen touches inside the writing area
    uint8_t state;     ///< 0
    uint8_t button;    ///< a TabletButton
    uint8_t reserved1[2];
    int32_t reserved2;
    uint8_t reserved3;
};
#pragma pack(pop)
static_assert(sizeof(TabletPacket) == 21);

#pragma GCC visibility push(default)
extern "C" {

/// Opens, identifies and starts the tablet, which then reports to `window`. 1, or 0 when there is none or it does not
/// answer. `*notifyMsg` is set in any case.
int32_t TBInit(PenDeviceInfo* info, int32_t* notifyMsg, platform::WindowHandle window);
/// The oldest packet not yet taken: 1. 0 when there is none (out zeroed), or no tablet (out untouched).
int32_t TBPacketsGet(TabletPacket* out);
/// Drops the packets and clears the tablet's writing. 0 when an open tablet does not acknowledge it.
int32_t TBClearSig();
/// 1 when a tablet is on the USB bus, 0 when not, -1 when the USB check library or its function is missing.
int32_t TBGetStatus();
/// Stops the tablet's reports; it stays open. 0 when an open tablet does not acknowledge it.
int32_t TBClose(int32_t ignored);
}
#pragma GCC visibility pop
