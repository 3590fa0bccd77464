#pragma once

#include <cstdint>

/// What the pad and the tablet library tell of their device when they start it.
struct PenDeviceInfo {
    uint16_t vendorId;
    uint16_t productId;
    int32_t maxX;
    int32_t maxY;
    int32_t maxPressure;
    int32_t reserved;
};
static_assert(sizeof(PenDeviceInfo) == 20);
