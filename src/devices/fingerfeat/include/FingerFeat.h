#pragma once

#include <cstdint>

// Rates a fingerprint image from the sensor: 256 columns by 288 rows of 8-bit grey, row by row. The score, 0 to 100,
// grows with the contrast and extent of the ridges, and is granted only when two independent minutiae extractions
// each find at least seven minutiae. No minutiae or template leave the library.

constexpr int kFingerprintWidth = 256;
constexpr int kFingerprintHeight = 288;

#pragma GCC visibility push(default)
extern "C" {

/// Enables the library. 1.
int32_t Fingerprint_Feature_Begin();
/// Disables it. 1.
int32_t Fingerprint_Feature_End();
/// Always 1. `score` gets 0 while the library is disabled, for a null image, or when the image does not pass.
int32_t Fingerprint_Quality_Score(const uint8_t* image, uint8_t* score);
}
#pragma GCC visibility pop
