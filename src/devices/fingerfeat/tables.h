#pragma once

#include <array>
#include <cstdint>

#include "grid.h"

namespace fingerprint {

/// A pixel offset: rows down, columns right.
struct Offset {
    int8_t dy;
    int8_t dx;
};

struct Tap {
    int16_t weight;
    Offset offset;
};

/// Taps along the ridge; the centre and twice the taps weigh 256 together.
struct SmoothingKernel {
    int16_t centre;
    int count;
    std::array<Tap, 7> taps;
};

/// The read-only tables of the analysis. Made once, on first use.
struct Tables {
    std::array<uint8_t, 256> crossing_number;
    std::array<Offset, 256> trace_step;
    std::array<bool, 256> deletable;
    std::array<bool, 256> spur;
    std::array<SmoothingKernel, kOrientations> smoothing;
    /// Steps across the ridges, one pixel along the major axis each; `profile_scale` is 128 times the true length.
    std::array<std::array<Offset, 12>, kOrientations> profile;
    std::array<int, kOrientations> profile_scale;
    std::array<uint8_t, 256> enhancement_bin;
    /// By period band and bin: band-pass taps across the ridges. With the centre's 256 they weigh 0 together.
    std::array<std::array<std::array<Tap, 5>, 40>, 4> enhancement;
    /// atan(dy / dx) in 1/240 of a turn, for 0 <= dy, dx <= 127.
    std::array<std::array<uint8_t, 128>, 128> arctangent;
    /// multiplier × 2^-shift ≈ 255 / width.
    std::array<uint32_t, 256> reciprocal;
    static constexpr int kReciprocalShift = 16;
};

const Tables& tables();

/// The neighbour code of a pixel: bit 0 the neighbour above, then clockwise; a bit is set where the neighbour is
/// valley. Pixels outside the image count as valley.
uint8_t neighbour_code(const Image& image, int x, int y);

/// The neighbours in code order.
constexpr Offset kNeighbours[8] = {{-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}};

/// The direction of (dx, dy) in 1/240 of a turn: 0 is +x, 60 is +y.
int direction_240(int dx, int dy);

/// The circular difference of two directions on 240, 0 to 120.
int turn_between(int a, int b);

int integer_sqrt(int64_t value);

}  // namespace fingerprint
