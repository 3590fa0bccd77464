/*
 * Drives the pen tablet through functions bound at run time from TabletBridge. start loads the
 * library, checks for a tablet and learns the message number that announces packets; on_message
 * then fetches a packet per message and passes on a key or a point. m_target doubles as the
 * running flag: while it is null, messages and buttons are ignored.
 */
#include "tablet_pen.h"

#include "common/log.h"

namespace {

constexpr int kSampleRate = 200;
/// The notices of USB devices that come and go.
constexpr int kPlugMessage = 1830;

}  // namespace

bool TabletPen::start(PenTarget& target) {
    m_library = platform::Library::named("TabletBridge");
    if (!m_library || !m_library.bind(m_init, "TBInit") || !m_library.bind(m_packets_get, "TBPacketsGet") ||
        !m_library.bind(m_clear, "TBClearSig") || !m_library.bind(m_status, "TBGetStatus") ||
        !m_library.bind(m_close, "TBClose")) {
        QZ_LOG(kError) << "load TabletBridge failed: " << m_library.error();
        return false;
    }
    if (m_status() != 1) {
        QZ_LOG(kError) << "no pen tablet attached";
        return false;
    }
    int32_t message = 0;
    if (m_init(&m_info, &message, target.handle()) != 1) {
        QZ_LOG(kError) << "TBInit failed";
        return false;
    }
    m_message = static_cast<uint32_t>(message);
    // Set only after TBInit has succeeded, so on_button never calls into the library after a
    // failed first start.
    m_target = &target;
    m_clear();
    m_plugging = std::make_unique<PlugWatch>();
    m_plugging->registerMonitor(target.handle(), kPlugMessage);
    return true;
}

MHQAdaptor::Device TabletPen::device() const {
    return {"PAD_PENTAB", kSampleRate, m_info.maxPressure, m_info.maxX, m_info.maxY};
}

void TabletPen::on_message(const platform::Message& message) {
    if (m_target && message.number == kPlugMessage && message.lParam) {
        const auto& event = *reinterpret_cast<const PlugEvent*>(message.lParam);
        // Both ids must match, so the removal of some other USB device does not end the capture.
        if (event.kind == kPlugRemoved && event.vendorId == m_info.vendorId && event.productId == m_info.productId) {
            QZ_LOG(kError) << "the pen tablet was pulled out";
            m_plugging.reset();
            // m_target is emptied before lose_device runs, so an on_button call made from within
            // it returns at once.
            std::exchange(m_target, nullptr)->lose_device();
        }
        // Plug notices stop here and are never taken for packets, whatever number TBInit has
        // chosen.
        return;
    }
    if (!m_target || message.number != m_message)
        return;
    TabletPacket packet{};
    if (m_packets_get(&packet) != 1)
        return;
    if (packet.button == kTabletButtonOk)
        m_target->press(SignButton::kOk);
    else if (packet.button == kTabletButtonCancel)
        m_target->press(SignButton::kCancel);
    else
        m_target->add_point(packet.x, packet.y, packet.pressure);
}

void TabletPen::on_button(SignButton button) {
    if (!m_target)
        return;
    if (button == SignButton::kClear) {
        m_clear();
    } else {
        m_close(0);
        // Messages still queued after the close find no target and are dropped.
        m_target = nullptr;
    }
}
