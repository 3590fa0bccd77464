/*
 * Exports a key feed built from one DeviceManager and one KeyLogic. Reports and device counts
 * travel from the manager's dispatcher thread through on_event() to g_keys, while a repeater
 * thread calls tick() about every millisecond. Init() has to succeed before RequestGetData()
 * accepts a window, and End() joins the threads and clears that window. Feed's mutex orders
 * starting and stopping; g_keys is reached without it.
 */
#include <mutex>
#include <thread>

#include "KeyFeed.h"
#include "device_manager.h"
#include "key_logic.h"

namespace {

using namespace std::chrono_literals;

constexpr uint32_t kReportTag = 0x4B657943;      // "KeyC"
constexpr uint32_t kConnectionTag = 0x434F4E54;  // "CONT"
constexpr keyfeed::DeviceFilter kKeyPad{keyfeed::DeviceFilter::kVendor | keyfeed::DeviceFilter::kProduct |
                                            keyfeed::DeviceFilter::kUsagePage | keyfeed::DeviceFilter::kUsage,
                                        0,
                                        0x0ED1,
                                        0x7821,
                                        0x000C,
                                        0x0001};
constexpr auto kFirstInterval = 200ms;
constexpr auto kRepeatStep = 1ms;

enum State { kNotStarted = 0, kStarted = 1, kManagerFailed = -3 };

keyfeed::KeyLogic g_keys(platform::system_clock());

void on_event(const keyfeed::Event& event) {
    // A plug event reaches every matching registration, the report one included, so the tag test
    // picks the one that carries the count.
    if (event.kind == keyfeed::Event::Kind::kConnection && event.tag == kConnectionTag)
        g_keys.set_device_count(event.count);
    else if (event.kind == keyfeed::Event::Kind::kReport && event.tag == kReportTag)
        g_keys.on_report(event.report);
}

keyfeed::Registration registration(keyfeed::Registration::Kind kind, uint32_t tag) {
    return {kKeyPad, kind, on_event, tag, keyfeed::check_value(kKeyPad, on_event, tag)};
}

class Feed {
public:
    ~Feed() { end(); }

    int32_t init(int32_t guard) {
        const std::scoped_lock lock(m_mutex);
        if (m_state == kStarted)
            return kKeyFeedStarted;
        if (guard != kKeyFeedGuard)
            return kKeyFeedWrongGuard;
        if (!m_manager.start()) {
            m_state = kManagerFailed;
            return kKeyFeedNoDeviceManager;
        }
        m_manager.add(registration(keyfeed::Registration::Kind::kReport, kReportTag));
        // add() queues no event for pads already present, so their number has to be taken from its
        // result; at 0, tick() posts nothing.
        g_keys.set_device_count(m_manager.add(registration(keyfeed::Registration::Kind::kConnection, kConnectionTag)));
        // This replaces an interval that was set before Init().
        g_keys.reset(kFirstInterval);
        m_repeating = true;
        m_repeater = std::thread([this] {
            while (m_repeating) {
                g_keys.tick();
                platform::system_clock().sleep_for(kRepeatStep);
            }
        });
        m_state = kStarted;
        return kKeyFeedStarted;
    }

    void end() {
        const std::scoped_lock lock(m_mutex);
        // Neither the repeater nor on_event() takes m_mutex, so their threads can be joined while
        // it is held.
        m_repeating = false;
        if (m_repeater.joinable())
            m_repeater.join();
        m_manager.stop();
        g_keys.set_window(platform::WindowHandle::kNone);
        m_state = kNotStarted;
    }

    bool started() {
        const std::scoped_lock lock(m_mutex);
        return m_state == kStarted;
    }

private:
    std::mutex m_mutex;
    State m_state = kNotStarted;
    keyfeed::DeviceManager m_manager;
    std::atomic<bool> m_repeating = false;
    std::thread m_repeater;
};

// Declared after g_keys and so destroyed before it: ~Feed() ends the threads while g_keys still
// exists.
Feed g_feed;

}  // namespace

int32_t Init(int32_t guard) {
    return g_feed.init(guard);
}

int32_t End() {
    g_feed.end();
    return 1;
}

int32_t Exit() {
    return End();
}

int32_t RequestGetData(platform::WindowHandle window) {
    if (!g_feed.started())
        return 0;
    g_keys.set_window(window);
    return 1;
}

int32_t SetRepeatIntervalTime(int32_t interval) {
    // A negative interval becomes 0, so -5 turns repeating off.
    g_keys.set_interval(std::chrono::milliseconds(std::max(0, interval)));
    return 1;
}
