#pragma once

#include <cstdint>

// What the suite calls of the fingerprint sensor's own library, libKaveAPIEx.so. That library is not ours: it is loaded
// from the program folder when it is there. Each function gives 0 for success.

#pragma GCC visibility push(default)
extern "C" {

int32_t PSOpenDeviceEx(int32_t* handle, int32_t deviceType, int32_t port, int32_t baudIndex, int32_t packageSize,
                       int32_t deviceNumber);
int32_t PSVfyPwd(int32_t handle, uint32_t address, const uint8_t* password);
int32_t PSCloseDeviceEx(int32_t handle);
/// 0 once an image has been taken: a finger lies on the sensor.
int32_t PSGetImage(int32_t handle, uint32_t address);
/// Copies the image taken into the buffer; `length` is its room on entry and what was written on return.
int32_t PSUpImage(int32_t handle, uint32_t address, uint8_t* buffer, int32_t* length);
}
#pragma GCC visibility pop
