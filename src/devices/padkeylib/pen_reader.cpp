// Pen and button reports come through the pad's HID interface, not through its key commands.

#include <algorithm>
#include <mutex>
#include <thread>

#include "PadKeyLib.h"
#include "devices/hid.h"
#include "geometry.h"
#include "keycore/result.h"
#include "platform/notice.h"

namespace {

using namespace platform;

constexpr UsbId kPadId{0x200E, 0x7638};
constexpr uint16_t kPenUsagePage = 0xFF00;
constexpr uint16_t kPenUsage = 2;

/// What a reader thread shares with the exports. The thread keeps it alive, as it may outlast `Kave_Close`.
struct Reading {
    std::unique_ptr<HidDevice> pen;
    WindowHandle window = WindowHandle::kNone;
    Waker stop;

    std::mutex mutex;
    PadPenReport last_report{};
    bool delivering = false;
    bool ended = false;
};

void deliver(Reading& reading, ByteView report) {
    std::unique_lock lock(reading.mutex);
    if (reading.stop.raised())
        return;
    std::ranges::copy(report, reading.last_report.bytes);
    reading.delivering = true;
    lock.unlock();
    send_message(reading.window, {kPadReportMessage});
    lock.lock();
    reading.delivering = false;
}

void PadPenReaderThread(const std::shared_ptr<Reading>& reading) {
    Bytes report;
    while (reading->pen->read(report, Deadline::never(), &reading->stop) == IoResult::kDone)
        if (report.size() == sizeof(PadPenReport))
            deliver(*reading, report);
    reading->pen.reset();
    const std::scoped_lock lock(reading->mutex);
    reading->ended = true;
}

class PenReader {
public:
    ~PenReader() { stop(); }

    /// False when a reader runs already.
    bool start(std::unique_ptr<HidDevice> pen, WindowHandle window) {
        const std::scoped_lock lock(m_mutex);
        if (running())
            return false;
        end_thread();
        m_reading = std::make_shared<Reading>();
        m_reading->pen = std::move(pen);
        m_reading->window = window;
        m_thread = std::thread(PadPenReaderThread, m_reading);
        return true;
    }

    /// False when no reader was running.
    bool stop() {
        const std::scoped_lock lock(m_mutex);
        const bool was_running = running();
        end_thread();
        return was_running;
    }

    PadPenReport last_report() {
        const std::scoped_lock lock(m_mutex);
        const std::scoped_lock shared(m_reading->mutex);
        return m_reading->last_report;
    }

private:
    bool running() {
        const std::scoped_lock shared(m_reading->mutex);
        return m_thread.joinable() && !m_reading->ended;
    }

    void end_thread() {
        if (!m_thread.joinable())
            return;
        std::unique_lock shared(m_reading->mutex);
        m_reading->stop.raise();
        const bool delivering = m_reading->delivering;
        shared.unlock();
        // A thread that is delivering waits for the window's thread, which is most likely this one. It reads nothing
        // more, and ends as soon as its message has been handled or dropped.
        delivering ? m_thread.detach() : m_thread.join();
    }

    std::mutex m_mutex;
    std::shared_ptr<Reading> m_reading = std::make_shared<Reading>();
    std::thread m_thread;
};

PenReader g_reader;

/// `examined` is left at the last device that was looked at.
std::unique_ptr<HidDevice> open_pen(WindowHandle window, UsbId& examined) {
    for (const HidInfo& candidate : hid_devices()) {
        examined = candidate.id;
        if (candidate.id != kPadId)
            continue;
        if (candidate.collection.usage_page != kPenUsagePage || candidate.collection.usage != kPenUsage)
            show_notice(window, "DeviceUsage error");
        else if (auto pen = HidDevice::open(candidate).device)
            return pen;
    }
    return nullptr;
}

bool start_reading(PenDeviceInfo& info, WindowHandle window) {
    UsbId id;
    auto pen = open_pen(window, id);
    info = {id.vendor, id.product, kPadInfo.xMax, kPadInfo.yMax, kPadInfo.pressureMax, 0};
    if (!pen)
        return false;
    const bool started = g_reader.start(std::move(pen), window);
    if (!started)
        show_notice(window, "读消息失败");
    return started;
}

}  // namespace

int32_t Kave_Init(PenDeviceInfo* info, int32_t* notifyMsg, WindowHandle hwnd) {
    if (!info || !notifyMsg)
        return 0;
    *notifyMsg = kPadReportMessage;
    return keycore::result_of([&] { keycore::require(start_reading(*info, hwnd)); }) == SAR_OK;
}

int32_t Kave_Packets_Get(PadPenReport* out) {
    if (out)
        *out = g_reader.last_report();
    return out != nullptr;
}

int32_t Kave_Close() {
    return g_reader.stop();
}
