#include "pad_pen.h"

#include <algorithm>

#include "PadKeyLib.h"
#include "common/log.h"
#include "devices/usb.h"
#include "platform/text.h"

namespace {

/// The engine has just looked at the pad, so it is there unless it has been pulled out since.
constexpr int kOpenSeconds = 3;
/// The pad does not tell its report rate.
constexpr int kSampleRate = 100;

/// A report without its report id, whose value the HID layer chooses, and without the two bytes that carry nothing.
uint64_t packed(const PadPenReport& report) {
    uint64_t word = 0;
    for (int at = 8; at >= 1; --at)
        word = word << 8 | report.bytes[at];
    return word;
}

PadPenReport unpacked(uint64_t word) {
    PadPenReport report{};
    for (int at = 1; at <= 8; ++at, word >>= 8)
        report.bytes[at] = static_cast<uint8_t>(word);
    return report;
}

std::optional<SignButton> button_of(const PadPenReport& report) {
    switch (report.button()) {
        case PadButton::kOk: return SignButton::kOk;
        case PadButton::kCancel: return SignButton::kCancel;
        case PadButton::kClear: return SignButton::kClear;
    }
    return std::nullopt;
}

bool logged_failure(uint32_t result, const char* call) {
    if (result != 0)
        QZ_LOG(kError) << call << " failed, rv = " << num_to_str(result, 8, 16);
    return result != 0;
}

}  // namespace

PadPen::~PadPen() {
    stop(kPadEndCancel);
}

bool PadPen::start(PenTarget& target) {
    m_target = &target;
    m_relay.emplace(ui::widget_of(target.handle()),
                    [this](const platform::Message& message) { return relay(message); });

    void* device = nullptr;
    if (logged_failure(openDev(&device, kOpenSeconds), "openDev"))
        return false;
    m_opened = true;
    m_signing = !logged_failure(Signature(), "Signature");
    if (!m_signing)
        return false;

    PenDeviceInfo info{};
    int32_t report_message = 0;
    m_reading = Kave_Init(&info, &report_message, m_relay->handle()) == 1;
    if (!m_reading || report_message != static_cast<int32_t>(kPadReportMessage)) {
        QZ_LOG(kError) << "Kave_Init failed, the pad's pen cannot be read";
        return false;
    }
    m_vendor = info.vendorId;
    m_product = info.productId;
    m_max_x = info.maxX;
    m_max_y = info.maxY;
    m_max_pressure = info.maxPressure;
    QZ_LOG(kInfo) << platform::formatted("pad pen: vid = %04X, pid = %04X, max x = %d, max y = %d, max pressure = %d",
                                         m_vendor, m_product, m_max_x, m_max_y, m_max_pressure);
    m_watch = std::thread([this] { watch_for_removal(); });
    return true;
}

MHQAdaptor::Device PadPen::device() const {
    return {"PAD_KAVE", kSampleRate, m_max_pressure, m_max_x + 1, m_max_y + 1};
}

int64_t PadPen::relay(const platform::Message& message) {
    if (message.number == kPadReportMessage) {
        PadPenReport report{};
        Kave_Packets_Get(&report);
        platform::post_message(m_target->handle(), {kPadPenMessage, packed(report)});
    } else if (message.number == kPlugMessage) {
        QZ_LOG(kError) << "the pad has been pulled out";
        m_target->lose_device();
    }
    return 0;
}

void PadPen::on_message(const platform::Message& message) {
    if (message.number != kPadPenMessage)
        return;
    const PadPenReport report = unpacked(message.wParam);
    if (report.is_button()) {
        if (const auto button = button_of(report))
            m_target->press(*button);
        return;
    }
    // The pad is hostile input like any device: a sample off its surface is no sample.
    const bool on_surface = report.x() >= 0 && report.x() <= m_max_x && report.y() >= 0 && report.y() <= m_max_y &&
                            report.pressure() <= m_max_pressure;
    if (on_surface)
        m_target->add_point(report.x(), report.y(), report.pressure());
}

void PadPen::on_button(SignButton button) {
    if (button != SignButton::kClear) {
        stop(button == SignButton::kOk ? kPadEndOk : kPadEndCancel);
        return;
    }
    if (!m_signing)
        return;
    // The pad clears its screen; whether it then stays in signing mode is its own affair, so it is asked again.
    const int32_t clear = kPadEndClear;
    logged_failure(CloseSignature(&clear), "CloseSignature");
    logged_failure(Signature(), "Signature");
}

/// A removal of anything makes it look whether the pad is still there, as a USB device that has gone may no longer
/// tell its ids.
void PadPen::watch_for_removal() {
    const auto monitor = platform::PlugMonitor::start();
    const auto pad_present = [this] {
        const auto devices = platform::usb_devices();
        return !devices || std::ranges::count(*devices, platform::UsbId{m_vendor, m_product}) > 0;
    };
    if (!monitor) {
        QZ_LOG(kWarn) << "the USB bus gives no notices: pulling the pad out will not end the capture";
        return;
    }
    // It may have gone before the watch began.
    for (bool present = pad_present(); present;) {
        const auto notice = monitor->next(platform::Deadline::never(), &m_stop_watching);
        if (!notice)
            return;
        present = notice->arrived || pad_present();
    }
    platform::post_message(m_relay->handle(), {kPlugMessage});
}

void PadPen::stop(int32_t end_type) {
    if (m_watch.joinable()) {
        m_stop_watching.raise();
        m_watch.join();
    }
    if (std::exchange(m_signing, false))
        logged_failure(CloseSignature(&end_type), "CloseSignature");
    if (std::exchange(m_reading, false))
        Kave_Close();
    if (std::exchange(m_opened, false)) {
        int32_t ignored = 0;
        closeDev(&ignored);
    }
}
