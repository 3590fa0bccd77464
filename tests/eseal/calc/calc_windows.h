#pragma once

// The windows of the seal in the spreadsheet, as a person sees them.

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/home.h"
#include "support/wait.h"
#include "support/writer.h"

namespace calc_windows {

/// Where the windows are photographed: the folder that CALC_SCREENSHOTS names, else the test's home.
inline platform::Path shot(const std::string& name) {
    const char* folder = std::getenv("CALC_SCREENSHOTS");
    return (folder ? platform::Path(folder) : support::home()) / (name + ".png");
}

/// The seal line's windows now on the screen; the docked toolbar has the same title.
inline std::vector<std::string> seal_windows() {
    return support::Display::find_windows("VEMO电子签章");
}

/// Waits for a seal window that was not there before.
inline std::string wait_for_new_window(const std::vector<std::string>& before) {
    std::string found;
    const bool appeared = support::wait_until([&] {
        for (const std::string& window : seal_windows())
            if (std::find(before.begin(), before.end(), window) == before.end())
                found = window;
        return !found.empty();
    });
    if (!appeared)
        throw std::runtime_error("no new window of the seal");
    return found;
}

}  // namespace calc_windows
