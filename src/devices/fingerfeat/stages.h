#pragma once

#include "grid.h"

/// The stages that turn a grey image into a skeleton of its ridges.
namespace fingerprint {

/// Smooths each block's pixels along the ridge orientation of the map.
void smooth_along(Image& image, const BlockMap& map);

/// The ridge period of the foreground blocks of `map`, about 16 times its class, into `periods` (0: none).
void estimate_period(const Image& image, const BlockMap& map, BlockMap& periods);

/// A band-pass across the ridges, tuned to each block's period; blocks without a period stay as they are.
void enhance(Image& image, const BlockMap& map, const BlockMap& periods);

/// Ridge or valley by the mean of a window that grows with the period; blocks without a period become valley.
void binarise(Image& image, const BlockMap& periods);

/// A block becomes background when at most 40 of its 9 × 9 blocks are foreground.
void update_mask(BlockMap& map);

/// A pixel becomes valley when five or more of its 3 × 3 window are valley.
void majority_3x3(Image& image);

/// Valley regions of fewer than 30 pixels, 4-connected, become ridge.
void fill_holes(Image& image);

/// (4 × centre + the four nearest) / 8 inside; the border is copied.
void smooth_5_point(Image& image);

/// Thins the ridges of a two-level image to lines one pixel wide.
void thin(Image& image);

}  // namespace fingerprint
