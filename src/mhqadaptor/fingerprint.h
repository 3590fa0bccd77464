#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"

/// A fingerprint from the sensor, as evidence beside the handwriting.
struct Fingerprint {
    std::string format;  ///< "BMP"
    std::vector<uint8_t> image;
    int score = 0;  ///< the quality, 0 to 100
};

/// Opens the sensor through the fingerprint agent, waits up to `patience_ms` for a finger, and rates the print with the
/// rating library in `folder`, the program folder. Nothing when there is no agent or sensor, no finger, or the
/// sensor's image is not one of its size.
std::optional<Fingerprint> take_fingerprint(const platform::Path& folder, int patience_ms, int poll_ms);
