#pragma once

#include <chrono>
#include <string>

#include "support/writer.h"

/// What the office suite's measurements share: times against the suite's own opening of the same document.
namespace bench {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// Prints a time as a ratio to `base`; false when the ratio is above `mark`.
bool report(const char* name, double seconds, double base, double mark);

/// Where the sealing's clock starts: at the script's call, where the document is read before the PIN is asked for, or
/// at the Return that ends the typed PIN.
enum class SealClock { kFromCall, kFromPin };

/// Opens `document` once to fill the caches of fonts and of the profile, as any start after installing does; then
/// times its opening, the sealing of its newest seal with the key's PIN, and the verifying of the saved document when
/// it is opened again. Prints `what`, the verdict and the figures; false when sealing or verifying misses `mark`.
bool measure_sealing(support::Writer& office, const platform::Path& document, SealClock clock, double mark,
                     const std::string& what);

}  // namespace bench
