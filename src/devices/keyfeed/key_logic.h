#pragma once

#include <atomic>
#include <chrono>

#include "KeyFeed.h"
#include "platform/bytes.h"
#include "platform/clock.h"

namespace keyfeed {

/// What the keys post, and when. Reports and connection counts come from the dispatcher thread, ticks from the
/// repeat thread.
class KeyLogic {
public:
    explicit KeyLogic(platform::Clock& clock) : m_clock(clock) {}

    void reset(std::chrono::milliseconds interval);
    void set_window(platform::WindowHandle window) { m_window = window; }
    void set_interval(std::chrono::milliseconds interval) { m_interval = interval.count(); }
    void set_device_count(int count) { m_devices = count; }

    /// One input report of a key pad, id first.
    void on_report(ByteView report);
    /// Posts the keys held once an interval has passed since the last post, while a key pad is connected.
    void tick();

private:
    void post(uint8_t keys);

    platform::Clock& m_clock;
    std::atomic<platform::WindowHandle> m_window = platform::WindowHandle::kNone;
    std::atomic<int64_t> m_interval = 0;
    std::atomic<int> m_devices = 0;
    std::atomic<uint8_t> m_keys = 0;
    std::atomic<int64_t> m_last_post = 0;
};

}  // namespace keyfeed
