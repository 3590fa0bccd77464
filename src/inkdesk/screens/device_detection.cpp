#include "screens/device_detection.h"

#include <QPointingDevice>
#include <algorithm>
#include <span>

#include "common/log.h"
#include "platform/text.h"

namespace {

using platform::UsbId;

constexpr uint16_t kMorganVendor = 0x0ED1;
constexpr uint16_t kEgalaxVendor = 0x0B57;

/// By the value of ScriptDevice.
constexpr DeviceKind kConfiguredKinds[] = {
    DEVICE_NULL,
    PAD_KAVE,
    PAD_PENTAB,
    SCREEN_MORGAN10,
    SCREEN_MORGAN195,
    SCREEN_MORGAN215,
    SCREEN_MORGAN21,
    SCREEN_STANDARD_TOUCH,
    TAB,
    SCREEN_WACOM10,
};

struct KnownDevice {
    UsbId id;
    DeviceKind kind;
    const char* log_line = nullptr;
};

constexpr KnownDevice kHandwritingDevices[] = {
    {{0x200E, 0x7638}, PAD_KAVE, "detect kave pad device"},
    {{kMorganVendor, 0x77F8}, SCREEN_MORGAN10, "detect morgan 77F8 device"},
    {{kMorganVendor, 0x782A}, SCREEN_MORGAN195, "detect morgan PID_MORGAN_782A device"},
    {{kMorganVendor, 0x782C}, SCREEN_MORGAN215, "detect morgan 782C device"},
    {{kMorganVendor, 0x784C}, SCREEN_MORGAN21, "detect morgan 784C device"},
    {{kEgalaxVendor, 0x8420}, PAD_PENTAB, "detect pentab device"},
    {{kEgalaxVendor, 0x9015}, SCREEN_EGALAXY195},
    {{kEgalaxVendor, 0x9020}, SCREEN_EGALAXY185},
    {{0x17E9, 0x038F}, SCREEN_WACOM10},
};

constexpr KnownDevice kFingerprintReaders[] = {
    {{0x0453, 0x9005}, FINGER_FR4600, "detect fr4600 device"},
    {{0x2109, 0x7638}, FINGER_KAVE, "detect kave fingerprint device"},
};

constexpr UsbId kUsbKeys[] = {
    {0x6588, 0x1501}, {0x096E, 0x0303}, {0x096E, 0x0401}, {0x096E, 0x0801}, {0x1677, 0x0024},
    {0x1677, 0x0081}, {0x465A, 0x1051}, {0x465A, 0x1052}, {0x465A, 0x1053}, {0x465A, 0x1054},
    {0x1780, 0x0010}, {0x5448, 0x0001}, {0x5448, 0x0003}, {0x5448, 0x0004}, {0x10C4, 0x82CD},
};

/// Sets the kind when it is still open and the table knows the device.
void match(UsbId id, std::span<const KnownDevice> table, DeviceKind& kind) {
    const auto known = std::ranges::find(table, id, &KnownDevice::id);
    if (kind != DEVICE_NULL || known == table.end())
        return;
    kind = known->kind;
    if (known->log_line)
        QZ_LOG(kInfo) << known->log_line;
}

bool has_touch_screen() {
    return std::ranges::any_of(QInputDevice::devices(), [](const QInputDevice* device) {
        const auto* pointing = qobject_cast<const QPointingDevice*>(device);
        return pointing && device->type() == QInputDevice::DeviceType::TouchScreen && pointing->maximumPoints() > 1;
    });
}

}  // namespace

void SetSignDeviceState(const AppConfig& config, tagSignDevice& devices) {
    const bool is_listed = config.ScriptDevice >= 0 && config.ScriptDevice < std::ssize(kConfiguredKinds);
    devices.script_device = is_listed ? kConfiguredKinds[config.ScriptDevice] : DEVICE_NULL;
    devices.finger_device = config.FingerDevice == 1 ? FINGER_KAVE : DEVICE_NULL;
}

void identify_sign_device(UsbId id, tagSignDevice& devices) {
    match(id, kHandwritingDevices, devices.script_device);
    if (devices.script_device == DEVICE_NULL && id.vendor == kMorganVendor)
        QZ_LOG(kError) << "unknow MORGAN device, pid = " << id.product;
    if (devices.script_device == DEVICE_NULL && id.vendor == kEgalaxVendor)
        QZ_LOG(kError) << "unknow EGALAXY device, pid = " << id.product;
    match(id, kFingerprintReaders, devices.finger_device);
    devices.has_ukey |= std::ranges::count(kUsbKeys, id) > 0;
}

bool detect_usb_device(const AppConfig& config, tagSignDevice& devices) {
    SetSignDeviceState(config, devices);
    const auto attached = platform::usb_devices();
    if (!attached) {
        QZ_LOG(kWarn) << "no usb device attached!";
        return false;
    }
    for (const UsbId id : *attached) {
        QZ_LOG(kInfo) << platform::formatted("detect usb device vid = %04X, pid = %04X", id.vendor, id.product);
        identify_sign_device(id, devices);
    }
    if (devices.script_device == DEVICE_NULL && has_touch_screen()) {
        devices.script_device = SCREEN_STANDARD_TOUCH;
        QZ_LOG(kOk) << "detect standard touch device";
    }
    return true;
}
