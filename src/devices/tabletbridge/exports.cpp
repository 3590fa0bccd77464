/*
 * Forwards the C functions to one tablet object that the whole process shares, so its open device,
 * packet ring and threads outlast any single call. TBGetStatus stands apart: it asks a separately
 * loaded library which USB ids are on the bus and does not touch that object, so it can be called
 * before TBInit.
 */
#include <algorithm>

#include "TabletBridge.h"
#include "TbUsbChk.h"
#include "platform/key_tree.h"
#include "platform/library.h"
#include "platform/notice.h"
#include "platform/text.h"
#include "tablet.h"

namespace {

constexpr uint16_t kVendor = 0x0B57;
constexpr uint16_t kPresentProducts[] = {0x8421, 0x8420};
constexpr const char* kNoUsbCheck = "缺少\"libTbUsbChk.so\"文件";

tablet::Tablet g_tablet;

/// The configured USB check when its path is absolute; a relative one could be made to name anything.
platform::Library usb_check() {
    const auto configured = platform::key_tree::get_text(kUsbCheckKey, kUsbCheckValue);
    if (configured && !configured->empty()) {
        const platform::Path path = platform::native_path(*configured);
        return path.is_absolute() ? platform::Library::at(path) : platform::Library();
    }
    return platform::Library::named("TbUsbChk");
}

}  // namespace

// With either pointer null the tablet is still opened and started, using a local in its place, but
// the caller gets 0 even when that succeeded.
int32_t TBInit(PenDeviceInfo* info, int32_t* notifyMsg, platform::WindowHandle window) {
    PenDeviceInfo ignored{};
    int32_t message = 0;
    const int32_t result = g_tablet.init(info ? *info : ignored, notifyMsg ? *notifyMsg : message, window);
    return info && notifyMsg ? result : 0;
}

int32_t TBPacketsGet(TabletPacket* out) {
    return g_tablet.take_packet(out);
}

int32_t TBClearSig() {
    return g_tablet.clear();
}

int32_t TBClose(int32_t) {
    return g_tablet.close();
}

int32_t TBGetStatus() {
    const auto library = usb_check();
    if (!library) {
        platform::show_notice(platform::WindowHandle::kNone, kNoUsbCheck);
        return -1;
    }
    const auto enumerate = library.function<decltype(EnumUsbID)>("EnumUsbID");
    if (!enumerate)
        return -1;
    UsbIdEntry entries[kUsbIdEntries]{};
    // Clamping keeps the loop inside the array whatever count the library returns; a negative
    // count reads as no devices.
    const int32_t count = std::clamp(enumerate(entries), 0, kUsbIdEntries);
    for (int32_t i = 0; i < count; ++i)
        if (entries[i].vendorId == kVendor && std::ranges::count(kPresentProducts, entries[i].productId))
            return 1;
    return 0;
}
