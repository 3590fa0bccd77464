#pragma once

#include <cerrno>
#include <chrono>
#include <cstdint>

#include "platform/descriptor.h"

/// What the serial and the HID transport share: their way of failing, and their clock.
namespace transport {

/// 0, with errno set to the reason.
inline int32_t fail(int code) {
    errno = code;
    return 0;
}

/// Whole milliseconds since it was made, on a clock that never jumps.
class Stopwatch {
public:
    int64_t elapsed() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start)
            .count();
    }
    platform::Deadline left_of(int64_t timeout) const { return std::chrono::milliseconds(timeout - elapsed()); }

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

}  // namespace transport
