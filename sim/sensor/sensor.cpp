// Stands in for the fingerprint sensor's own library. The sensor's password is the secret "SensorPassword". A finger
// lies on it while a simulated device "NAME.finger" is plugged in; its field "minutiae" says whether the print has
// any (1) or is a field of parallel ridges (0).

#include <algorithm>
#include <atomic>

#include "KaveAPIEx.h"
#include "devices/other_devices.h"
#include "platform/secrets.h"
#include "sim/synthetic_print.h"

namespace {

constexpr int32_t kOk = 0;
constexpr int32_t kRefused = 1;
constexpr int32_t kUsbDisk = 2;
constexpr int32_t kHandle = 7;

/// Like the sensor, it can be open only once.
std::atomic<bool> g_open = false;

}  // namespace

int32_t PSOpenDeviceEx(int32_t* handle, int32_t deviceType, int32_t, int32_t, int32_t, int32_t deviceNumber) {
    if (deviceType != kUsbDisk || deviceNumber != 0 || g_open.exchange(true))
        return kRefused;
    *handle = kHandle;
    return kOk;
}

int32_t PSVfyPwd(int32_t handle, uint32_t, const uint8_t* password) {
    const auto expected = platform::secrets::key("SensorPassword");
    const bool accepted = expected && std::ranges::equal(expected->view(), ByteView(password, 4));
    return g_open && handle == kHandle && accepted ? kOk : kRefused;
}

int32_t PSCloseDeviceEx(int32_t handle) {
    return handle == kHandle && g_open.exchange(false) ? kOk : kRefused;
}

int32_t PSGetImage(int32_t handle, uint32_t) {
    const auto fingers = platform::simulated_devices("finger");
    return g_open && handle == kHandle && fingers && !fingers->empty() ? kOk : kRefused;
}

int32_t PSUpImage(int32_t handle, uint32_t, uint8_t* buffer, int32_t* length) {
    const auto fingers = platform::simulated_devices("finger");
    if (!g_open || handle != kHandle || !fingers || fingers->empty() || !buffer || !length)
        return kRefused;
    sim::PrintShape shape;
    if (fingers->front().number("minutiae") != 0)
        shape.minutiae = sim::spaced_minutiae();
    const Bytes image = sim::synthetic_print(shape);
    if (*length < static_cast<int32_t>(image.size()))
        return kRefused;
    std::ranges::copy(image, buffer);
    *length = static_cast<int32_t>(image.size());
    return kOk;
}
