#pragma once

#include <cstdint>

// The messages between the reader's frame and the handwriting input window of the capture dialog.

constexpr uint32_t WM_SIGNINPUT = 2036;
/// To the input window; lParam is a SignButton.
constexpr uint32_t WM_SIGNINPUT_BUTTON = 2037;

/// The low word of WM_SIGNINPUT's wParam.
enum class SignInput : uint16_t {
    kRegister = 1,     ///< to the frame; lParam is the input window's handle
    kCaptureFlag = 2,  ///< to the frame; lParam is 1 when the input window wants pen points
    kPenPoint = 3,     ///< to the input window; the pressure is wParam's high word, lParam a packed screen position
    kFinished = 4,     ///< to the frame; lParam is SignButton::kOk or kCancel
    kDeviceInfo = 5,   ///< asked of the frame, whose answer's lParam points to a NUL-terminated line of JSON
};

enum class SignButton : int64_t { kOk = 1, kCancel = 2, kClear = 1014 };

/// A screen position in one number: y in the high 16 bits and x in the low.
constexpr int64_t pack_position(int x, int y) {
    return int64_t{static_cast<uint16_t>(y)} << 16 | static_cast<uint16_t>(x);
}

constexpr int packed_x(int64_t position) {
    return static_cast<int16_t>(position & 0xFFFF);
}

constexpr int packed_y(int64_t position) {
    return static_cast<int16_t>(position >> 16 & 0xFFFF);
}
