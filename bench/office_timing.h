#pragma once

#include <chrono>
#include <cstdio>

/// What the office suite's measurements share: times against the suite's own opening of the same document.
namespace bench {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// Prints a time as a ratio to `base`; false when the ratio is above `mark`.
inline bool report(const char* name, double seconds, double base, double mark) {
    const double ratio = base > 0 ? seconds / base : 0;
    std::printf("%-8s %8.2f s %8.2f × open (mark %.2f)%s\n", name, seconds, ratio, mark,
                ratio <= mark ? "" : "  MISSED");
    return ratio <= mark;
}

}  // namespace bench
