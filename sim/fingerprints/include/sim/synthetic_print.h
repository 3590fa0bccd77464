#pragma once

#include <vector>

#include "platform/bytes.h"

namespace sim {

/// A fingerprint as the sensor sees it: 256 columns by 288 rows of grey, dark ridges on a light ground.
struct PrintShape {
    /// The part of the sensor that the finger covers; outside it the image is a flat grey.
    int left = 0, top = 0, right = 256, bottom = 288;
    double period = 8;  ///< pixels from ridge to ridge
    /// Places where a ridge begins or ends: each adds one turn of phase around it, alternately one way and the other.
    std::vector<std::pair<int, int>> minutiae;
};

Bytes synthetic_print(const PrintShape& shape);

/// Fifteen minutiae on a grid of five by three, well apart.
std::vector<std::pair<int, int>> spaced_minutiae();

}  // namespace sim
