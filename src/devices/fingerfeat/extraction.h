#pragma once

#include <cstdint>

#include "grid.h"

namespace fingerprint {

/// The working image: the sensor's rows, then rows of 128.
Image working_image(const uint8_t* sensor_image);

struct RunResult {
    Result result;
    int quality = 0;   ///< Q, from the first run only
    int minutiae = 0;  ///< after filtering
};

/// The two independent extractions. The first also rates the ridges.
RunResult run_a(const Image& working);
RunResult run_b(const Image& working);

/// The score that a quality value Q earns, 0 to 100.
int score_of(int quality);

}  // namespace fingerprint
