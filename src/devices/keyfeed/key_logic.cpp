/*
 * Decides which key bits reach the window and when: on_report() remembers the keys and posts on a
 * change, or on every report at interval 0, and tick() repeats the remembered keys.
 */
#include "key_logic.h"

namespace keyfeed {
namespace {

constexpr uint8_t kKeyReport = 3;

}  // namespace

void KeyLogic::reset(std::chrono::milliseconds interval) {
    m_keys = 0;
    m_interval = interval.count();
    m_last_post = m_clock.ticks().count();
}

void KeyLogic::post(uint8_t keys) {
    const platform::WindowHandle window = m_window;
    platform::post_message(window, {kKeyFeedMessage, kKeyFeedTag, keys});
    m_last_post = m_clock.ticks().count();
}

void KeyLogic::on_report(ByteView report) {
    if (report.size() < 2 || report[0] != kKeyReport)
        return;
    const uint8_t keys = report[1];
    const bool has_window = m_window.load() != platform::WindowHandle::kNone;
    if (m_interval == 0) {
        if (has_window)
            post(keys);
    } else if (keys != m_keys && has_window) {
        // With 0b01 held and 0b11 reported, this posts 0b01, and the new bit waits for tick(). A
        // full release posts 0.
        post(keys & m_keys);
    }
    m_keys = keys;
}

void KeyLogic::tick() {
    const int64_t interval = m_interval;
    if (interval > 0 && m_window.load() != platform::WindowHandle::kNone && m_devices > 0 &&
        m_clock.ticks().count() - m_last_post >= interval)
        post(m_keys);
}

}  // namespace keyfeed
