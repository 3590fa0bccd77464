/*
 * Draws a made-up fingerprint as a cosine wave whose phase grows down the image and is twisted
 * around each minutia; spaced_minutiae offers a ready list of such points.
 */
#include "sim/synthetic_print.h"

#include <cmath>
#include <numbers>

namespace sim {

Bytes synthetic_print(const PrintShape& shape) {
    constexpr int kWidth = 256;
    constexpr int kHeight = 288;
    // Pixels outside the finger keep this grey. The finger's rectangle has to lie within the
    // image, as pixels are written by index.
    Bytes image(kWidth * kHeight, 128);
    for (int y = shape.top; y < shape.bottom; ++y)
        for (int x = shape.left; x < shape.right; ++x) {
            // Ridges across the finger, with one extra turn of phase around each minutia.
            double phase = (y + 0.15 * x) / shape.period;
            for (size_t i = 0; i < shape.minutiae.size(); ++i) {
                const double angle = std::atan2(y - shape.minutiae[i].second, x - shape.minutiae[i].first);
                // atan2 jumps by a full circle on one side of the point. That is one whole turn of
                // phase, which the cosine does not show, so no seam appears.
                phase += (i % 2 ? -1 : 1) * angle / (2 * std::numbers::pi);
            }
            // The result stays between 18 and 238 and so fits a byte.
            image[y * kWidth + x] =
                static_cast<uint8_t>(std::lround(128 + 110 * std::cos(2 * std::numbers::pi * phase)));
        }
    return image;
}

std::vector<std::pair<int, int>> spaced_minutiae() {
    std::vector<std::pair<int, int>> points;
    // Columns run from 52 to 204 and rows from 70 to 214.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 5; ++column)
            points.emplace_back(52 + 38 * column, 70 + 72 * row);
    return points;
}

}  // namespace sim
