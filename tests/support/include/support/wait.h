#pragma once

#include <atomic>
#include <thread>

#include "platform/clock.h"
#include "platform/descriptor.h"

namespace support {

/// Long enough for a busy machine under a sanitizer. Only a failing test waits this long.
constexpr std::chrono::seconds kPatience{60};

/// Asks until the condition holds; false when it still does not at the deadline. Tests never sleep for a fixed time.
template <typename Condition>
[[nodiscard]] bool wait_until(Condition condition, platform::Deadline deadline = kPatience) {
    while (!condition()) {
        if (deadline.passed())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

/// A clock that moves only when someone sleeps on it.
class ManualClock final : public platform::Clock {
public:
    explicit ManualClock(int64_t start_seconds = 0) : m_start(start_seconds) {}

    int64_t now() const override { return m_start + m_elapsed_ms / 1000; }
    std::chrono::milliseconds ticks() const override { return std::chrono::milliseconds(m_elapsed_ms); }
    void sleep_for(std::chrono::milliseconds duration) override { m_elapsed_ms += duration.count(); }

private:
    int64_t m_start;
    std::atomic<int64_t> m_elapsed_ms = 0;
};

}  // namespace support
