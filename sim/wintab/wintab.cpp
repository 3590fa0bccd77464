// Stands in for the tablet driver's library. A tablet is there while a simulated device "NAME.wintab" is plugged in;
// opening a context posts its field "packets" ("x,y,pressure" items separated by ";"), and then the express keys of
// its field "keys" (control numbers separated by ";"), to the context's window.

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "WinTab.h"
#include "devices/other_devices.h"
#include "platform/text.h"

namespace {

// The one handle that WTOpenA gives out. Most calls below recognise a context by comparing with
// it, so a second open gets the same handle and replaces the packets and keys of the first.
constexpr WinTabContext kContext = 0x7AB;
constexpr int32_t kOutExtent = 32767;

std::mutex g_mutex;
std::vector<WinTabPacket> g_packets;
std::vector<uint8_t> g_keys;
bool g_open = false;

std::optional<platform::SimulatedDevice> tablet() {
    const auto tablets = platform::simulated_devices("wintab");
    if (!tablets || tablets->empty())
        return std::nullopt;
    return tablets->front();
}

// Returns the size whether or not it copies, so a caller may pass null to learn how much room a
// value needs: for a uint32_t that is 4.
template <typename T>
uint32_t put(void* out, const T& value) {
    if (out)
        std::memcpy(out, &value, sizeof value);
    return sizeof value;
}

}  // namespace

// Asks for the tablet anew on each call, so plugging or unplugging the simulated device shows at
// the next query. Without a tablet every category answers 0.
uint32_t WTInfoA(uint32_t category, uint32_t index, void* out) {
    if (!tablet())
        return 0;
    switch (category) {
        case 0: return 1;
        case kWinTabDefaultContext:
        case kWinTabDefaultSystemContext:
            return put(out, WinTabContextRecord{0, 0, 0, kOutExtent, kOutExtent, 0, 0, 1280, 800});
        case kWinTabExtensions:
            if (index == kWinTabExtensionTag)
                return put(out, kWinTabExpressKeys);
            if (index == kWinTabExtensionMask)
                return put(out, uint32_t{0x8000});
            return 0;
        default: return 0;
    }
}

WinTabContext WTOpenA(platform::WindowHandle window, WinTabContextRecord* record, int32_t) {
    const auto device = tablet();
    // A device whose field "refuse" is not zero is present for WTInfoA, yet cannot be opened.
    if (!device || !record || device->number("refuse") != 0)
        return 0;
    // Held until the messages are posted, so a window that reacts on another thread waits in
    // WTPacket until the lists are complete.
    const std::scoped_lock lock(g_mutex);
    g_packets.clear();
    g_keys.clear();
    for (const std::string& item : platform::split(device->text("packets"), ";")) {
        WinTabPacket packet{};
        // An item counts only when all three numbers are read: "10,20,300" becomes a packet, while
        // "10,20" is skipped and takes up no serial.
        if (std::sscanf(item.c_str(), "%d,%d,%u", &packet.x, &packet.y, &packet.normalPressure) == 3)
            g_packets.push_back(packet);
    }
    for (const std::string& item : platform::split(device->text("keys"), ";"))
        if (!item.empty())
            g_keys.push_back(static_cast<uint8_t>(std::atoi(item.c_str())));
    g_open = true;
    // The serial in the message is the index into g_packets, which WTPacket uses to find the
    // packet again.
    for (size_t i = 0; i < g_packets.size(); ++i)
        platform::post_message(window, {kWinTabPacket, i, static_cast<int64_t>(kContext)});
    // Keys are numbered from 1000 to tell them from packets: the third key is posted as 1002, and
    // WTPacket takes 1000 off to reach g_keys[2].
    for (size_t i = 0; i < g_keys.size(); ++i)
        platform::post_message(window, {kWinTabPacketExt, 1000 + i, static_cast<int64_t>(kContext)});
    return kContext;
}

int32_t WTClose(WinTabContext context) {
    const std::scoped_lock lock(g_mutex);
    // The exchange makes only the first close of an open context succeed; a second returns 0.
    return context == kContext && std::exchange(g_open, false);
}

int32_t WTEnable(WinTabContext context, int32_t) {
    return context == kContext;
}

// Copies the item and leaves it in its list, so the same serial can be read again until the next
// open.
int32_t WTPacket(WinTabContext context, uint32_t serial, void* packet) {
    const std::scoped_lock lock(g_mutex);
    if (context != kContext || !g_open || !packet)
        return 0;
    if (serial >= 1000 && serial - 1000 < g_keys.size()) {
        put(packet, WinTabExpressKeyPacket{{}, 0, g_keys[serial - 1000], 0, 0, 1});
        return 1;
    }
    if (serial >= g_packets.size())
        return 0;
    put(packet, g_packets[serial]);
    return 1;
}

int32_t WTExtGet(WinTabContext context, uint32_t extension, WinTabExtensionProperty* property) {
    if (context != kContext || extension != kWinTabExpressKeys || !property)
        return 0;
    // Only the question whether a key is available gets 1; any other property reads as 0, and the
    // call still succeeds.
    const uint32_t available = property->property == kWinTabKeyAvailable ? 1 : 0;
    std::memcpy(property->data, &available, sizeof available);
    return 1;
}

int32_t WTExtSet(WinTabContext context, uint32_t extension, WinTabExtensionProperty* property) {
    return context == kContext && extension == kWinTabExpressKeys && property;
}

// Reports success for the known context but leaves the record as the caller filled it.
int32_t WTGetA(WinTabContext context, WinTabContextRecord*) {
    return context == kContext;
}
int32_t WTSetA(WinTabContext context, WinTabContextRecord*) {
    return context == kContext;
}
int32_t WTOverlap(WinTabContext context, int32_t) {
    return context == kContext;
}
int32_t WTSave(WinTabContext context, void*) {
    return context == kContext;
}
int32_t WTConfig(WinTabContext context, platform::WindowHandle) {
    return context == kContext;
}
WinTabContext WTRestore(platform::WindowHandle, void*, int32_t) {
    return 0;
}
int32_t WTQueueSizeSet(WinTabContext context, int32_t) {
    return context == kContext;
}
int32_t WTDataPeek(WinTabContext, uint32_t, uint32_t, int32_t, void*, int32_t* count) {
    if (count)
        *count = 0;
    return 0;
}
int32_t WTPacketsGet(WinTabContext, int32_t, void*) {
    return 0;
}
