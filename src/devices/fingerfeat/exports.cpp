/*
 * Guards the scoring with an atomic switch: Begin calls tables() before it sets the switch, and a
 * score call reads it once, ahead of any work on the image.
 */
#include <atomic>

#include "FingerFeat.h"
#include "extraction.h"
#include "tables.h"

namespace {

std::atomic<bool> g_enabled = false;

}  // namespace

int32_t Fingerprint_Feature_Begin() {
    fingerprint::tables();
    g_enabled = true;
    return 1;
}

int32_t Fingerprint_Feature_End() {
    g_enabled = false;
    return 1;
}

int32_t Fingerprint_Quality_Score(const uint8_t* image, uint8_t* score) {
    if (!score)
        return 1;
    *score = 0;
    if (!g_enabled || !image)
        return 1;
    const fingerprint::Image working = fingerprint::working_image(image);
    const fingerprint::RunResult first = fingerprint::run_a(working);
    // The short-circuit skips the second extraction once the first has failed.
    if (first.result != fingerprint::kOk || fingerprint::run_b(working).result != fingerprint::kOk)
        return 1;
    *score = static_cast<uint8_t>(fingerprint::score_of(first.quality));
    return 1;
}
