#pragma once

#include <cstdint>

#include "pen_device_info.h"
#include "platform/message_port.h"

// The secure signing pad: its key store, its signing mode and its pen. One pad is open in a process at a time.
//
// Unless it says otherwise, a function gives 0 or a GM/T 0016 code: 0x0A000001 when the pad, or its application, is not
// open; 0x0A000003 when the pad cannot be reached or its reply is malformed; 0x0A000000 plus the status of a refusal,
// such as 0x0A000024 for a wrong PIN and 0x0A000025 for a locked one. A missing argument gives 0xFFFFFFFF.
//
//   to sign:     closeDev, openDev, getDevInfo, loginDev, genKeyPairAndSign, closeDev
//   to capture:  openDev, Signature, Kave_Init, Kave_Packets_Get for each message, CloseSignature, Kave_Close,
//                closeDev

/// Sent, not posted, once for each report, with both parameters 0.
constexpr uint32_t kPadReportMessage = 1124;

enum PadPinType : int32_t { kPadSoPin = 0, kPadUserPin = 1 };
enum PadInfoKind : int32_t { kPadSerialNumber = 0, kPadGeometry = 1, kPadCosVersion = 2 };
enum PadEndType : int32_t { kPadEndOk = 0, kPadEndCancel = 1, kPadEndClear = 2 };
enum class PadButton : uint8_t { kOk = 1, kCancel = 2, kClear = 3 };

/// The pad's input report: a button event or a pen sample.
struct PadPenReport {
    uint8_t bytes[10];

    bool is_button() const { return bytes[1] == 0x13; }
    PadButton button() const { return static_cast<PadButton>(bytes[2]); }

    int x() const { return static_cast<int16_t>(bytes[2] | bytes[3] << 8); }
    int y() const { return static_cast<int16_t>(bytes[4] | bytes[5] << 8); }
    /// 0 while the pen does not touch.
    int pressure() const { return bytes[6] | bytes[7] << 8; }
};

struct PadInfo {
    int32_t xResolution;
    int32_t yResolution;
    int32_t xMin;
    int32_t xMax;
    int32_t yMin;
    int32_t yMax;
    int32_t pressureMin;
    int32_t pressureMax;
};

/// The caller sets `buf`; the library writes the data and `len`.
struct PadBuffer {
    void* buf;
    int32_t len;
};

struct PadSignInput {
    const void* data;
    int32_t len;  ///< 1 to 512
    const void* hash;
    int32_t hashLen;  ///< 32
};

/// Each part is 64 bytes in a buffer of the caller's. A signature is r then s, a key x then y.
struct PadSignatures {
    void* part1;  ///< the device key's signature of the digest SM3(data, part3)
    int32_t len1;
    void* part2;  ///< the event key's signature, with `hash` as the digest
    int32_t len2;
};

struct PadEventKey {
    void* part3;  ///< the public half of the key that was made for this one signature
    int32_t len3;
};

#pragma GCC visibility push(default)
extern "C" {

/// Tries until the time is up; with no time, not at all. Opens the pad's application too, if it has one.
uint32_t openDev(void** device, int32_t timeoutSeconds);
uint32_t closeDev(int32_t* out);

/// Prepares a new pad: replaces its application, keys included, with an empty one under these PINs.
uint32_t initDev(const char* soPin, const char* userPin);

/// A failure leaves no application open.
uint32_t loginDev(const int32_t* pinType, const char* pin);
/// Changes the PIN of the type that logged in last.
uint32_t changePass(const char* oldPin, const char* newPin);
/// Needs a login with the SO PIN since the pad was opened; 0x0A00002D without.
uint32_t unlockUserPass(const char* newUserPin);

/// The serial number and the COS version ("1.32") are text in 128 zero-filled bytes. Any other kind gives a PadInfo.
uint32_t getDevInfo(void* ignored, const int32_t* kind, PadBuffer* out);
uint32_t SetSN(const void* sn, uint32_t len);

/// These give the 64 bytes of the pad's own public key. The first replaces the key; the second leaves `len` alone.
uint32_t genDeviceKeyPair(void* const* device, PadBuffer* out);
uint32_t ReadDevKey(void* const* device, PadBuffer* out);

/// Makes a one-time SM2 key inside the pad and signs with it. Needs a user login.
uint32_t genKeyPairAndSign(const PadSignInput* in, PadSignatures* out, PadEventKey* out2);
uint32_t mergePacketIdx();

/// Enters and leaves signing mode.
uint32_t Signature();
uint32_t CloseSignature(const int32_t* endType);
uint32_t KAVE_Clear();
uint32_t ButtonConfigure(const char* cfg);

/// Starts the pen reader, which sends `*notifyMsg` to the window. 1 when it runs; 0 when there is no pad or a reader
/// runs already. Unplugging ends the reader without a message: watch the USB bus to learn of it.
int32_t Kave_Init(PenDeviceInfo* info, int32_t* notifyMsg, platform::WindowHandle hwnd);
/// The report that the current message is about. 1.
int32_t Kave_Packets_Get(PadPenReport* out);
/// 1 when a reader was running, else 0. May be called from the window's thread, and from its handler.
int32_t Kave_Close();

/// Opens the pad's fingerprint sensor through its maker's library, trying for half a minute. 1 or 0.
int32_t openFPDevice();
int32_t closeFPDevice();
}
#pragma GCC visibility pop
