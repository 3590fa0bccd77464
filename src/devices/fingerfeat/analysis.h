#pragma once

#include "grid.h"

/// Grey-level preparation and the block-wise ridge analysis.
namespace fingerprint {

/// Each pixel becomes the mean of the pixels of its 3 × 3 window that lie inside the image.
void mean_3x3(Image& image);

/// Stretches the grey levels around each pixel's 9 × 9 mean by the mean deviation over 255 × 255, then takes the
/// 3 × 3 mean. A pixel whose 9 × 9 mean is 0 keeps its value.
void normalise_contrast(Image& image);

/// Four signed direction components and a total of one block's 5 × 5 window.
struct Components {
    int c[4];
    int total;
};
Components block_components(const Image& image, int bx, int by);

/// The orientation, 0 to 119, that the summed components of a neighbourhood point to.
int orientation_of(const int64_t (&k)[4]);

/// The quality value Q, and the orientation and background mask of every block into `map`.
int quality(const Image& normalised, BlockMap& map);

/// Every block's orientation from the components summed over its 9 × 9 blocks; no background decision.
void two_level_orientation(const Image& image, BlockMap& map);

/// The second extraction's own orientation and mask, from the mean-filtered image and its normalised copy.
void second_orientation(const Image& filtered, const Image& normalised, BlockMap& map);

/// Each block becomes background unless more than `threshold` of the blocks within `radius` are foreground.
void majority_of_blocks(BlockMap& map, int radius, int threshold);

}  // namespace fingerprint
