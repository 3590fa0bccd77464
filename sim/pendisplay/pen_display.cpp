// Stands in for the pen display's own library. The display is there while a simulated device "NAME.pendisplay" is
// plugged in; its field "packets" lists the samples that it gives, "x,y,pressure" separated by ";". A label with
// other samples that takes the place of the first adds them to what it gives. Its field "silent" lists the items of
// information, separated by ",", that it does not answer.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "PRVN_SIGN.h"
#include "devices/other_devices.h"
#include "platform/text.h"

namespace {

using namespace std::chrono_literals;

std::mutex g_mutex;
std::atomic<bool> g_open = false;
std::vector<PenDisplayPacket> g_packets;
size_t g_next = 0;
std::string g_listed;

std::optional<platform::SimulatedDevice> display() {
    const auto displays = platform::simulated_devices("pendisplay");
    if (!displays || displays->empty())
        return std::nullopt;
    return displays->front();
}

/// Takes the samples of the display's label when they are new, so that a test can write on it at any time.
void take_new_packets() {
    const auto device = display();
    const std::string listed = device ? device->text("packets") : std::string();
    if (!device || listed == g_listed)
        return;
    g_listed = listed;
    for (const std::string& item : platform::split(listed, ";")) {
        PenDisplayPacket packet{};
        if (std::sscanf(item.c_str(), "%d,%d,%d", &packet.x, &packet.y, &packet.pressure) == 3)
            g_packets.push_back(packet);
    }
}

}  // namespace

int32_t openDevice() {
    if (!display())
        return 0;
    const std::scoped_lock lock(g_mutex);
    g_packets.clear();
    g_next = 0;
    g_listed.clear();
    take_new_packets();
    g_open = true;
    return 1;
}

int32_t setDeviceCallBack(PenDisplayStateCallback callback, void*) {
    return callback && g_open ? 0 : 1;
}

int32_t setDeviceMode(int32_t) {
    return g_open ? 1 : 0;
}

int32_t getDeviceInfo(int32_t item, void* value) {
    const auto device = display();
    if (!g_open || !value ||
        (device && !platform::split(device->text("silent"), ",").empty() &&
         std::ranges::count(platform::split(device->text("silent"), ","), std::to_string(item))))
        return 0;
    const auto put_ints = [value](int32_t a, int32_t b) {
        const int32_t pair[2] = {a, b};
        std::memcpy(value, pair, sizeof pair);
    };
    switch (item) {
        case kPenDisplayConnection: put_ints(0, 0); return 1;
        case kPenDisplayAxisX: put_ints(0, 1920); return 1;
        case kPenDisplayAxisY: put_ints(0, 1080); return 1;
        case kPenDisplayPressure: put_ints(1024, 0); return 1;
        case kPenDisplayVendor: std::strcpy(static_cast<char*>(value), "Simulated"); return 1;
        case kPenDisplayProduct: std::strcpy(static_cast<char*>(value), "Pen Display"); return 1;
        case kPenDisplayDriver: put_ints(1 << 16 | 2, 0); return 1;
        default: return 0;
    }
}

int32_t getPackets(PenDisplayPacket* packet) {
    if (!g_open || !packet)
        return -1;
    {
        const std::scoped_lock lock(g_mutex);
        if (g_next == g_packets.size())
            take_new_packets();
        if (g_next < g_packets.size()) {
            *packet = g_packets[g_next++];
            return 1;
        }
    }
    std::this_thread::sleep_for(20ms);  // a display that has nothing to say yet
    return 0;
}

int32_t closeDevice() {
    return g_open.exchange(false) ? 0 : 1;
}
