// Stands in for the touch monitor's own library. A screen is connected while a simulated device "NAME.touchscreen" is
// plugged in. Once events are registered it delivers the samples of its field "points" ("x,y,pressure" items
// separated by ";"), then the keys of its field "buttons" ("type,value" items).

#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "devices/other_devices.h"
#include "platform/text.h"
#include "touchmon.h"

namespace {

std::mutex g_mutex;
std::thread g_thread;

std::optional<platform::SimulatedDevice> screen() {
    const auto screens = platform::simulated_devices("touchscreen");
    if (!screens || screens->empty())
        return std::nullopt;
    return screens->front();
}

}  // namespace

int32_t GetDeviceStatus() {
    return screen() ? 1 : 0;
}

int32_t GetDeviceInfo(TouchmonDeviceInfo* info) {
    if (!info || !screen())
        return 1;
    *info = {.xMin = 0, .yMin = 0, .xMax = 4095, .yMax = 2303, .maxPressure = 1023};
    std::strcpy(info->vendor, "MORGAN");
    std::strcpy(info->product, "M10");
    std::strcpy(info->version, "2.1");
    return 0;
}

int32_t RegisterEvents(const TouchmonEvents* events) {
    const auto device = screen();
    if (!events || !device)
        return 1;
    const std::scoped_lock lock(g_mutex);
    if (g_thread.joinable())
        return 1;
    g_thread = std::thread([events, points = device->text("points"), buttons = device->text("buttons")] {
        for (const std::string& item : platform::split(points, ";")) {
            TouchmonPoint point{};
            if (std::sscanf(item.c_str(), "%d,%d,%d", &point.x, &point.y, &point.pressure) == 3)
                events->onPoint(&point, events->context);
        }
        for (const std::string& item : platform::split(buttons, ";")) {
            TouchmonButton button{};
            if (std::sscanf(item.c_str(), "%d,%d", &button.type, &button.value) == 2)
                events->onButton(&button, events->context);
        }
    });
    return 0;
}

int32_t UnregisterEvents(void (*)(const TouchmonPoint*, void*)) {
    const std::scoped_lock lock(g_mutex);
    if (!g_thread.joinable())
        return 1;
    g_thread.join();
    return 0;
}
