// Stands in for the fingerprint sensor's own library. The sensor's password is the secret "SensorPassword".

#include <algorithm>
#include <atomic>

#include "KaveAPIEx.h"
#include "platform/secrets.h"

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
