#pragma once

#include <vector>

#include "grid.h"

namespace fingerprint {

struct Minutia {
    enum Type : uint8_t { kEnding = 1, kBifurcation = 2 };
    static constexpr uint8_t kDeleted = 255;

    int16_t x;
    int16_t y;
    Type type;
    uint8_t direction;  ///< 0 to 239 in 1/240 of a turn, 0 along +x, 60 along +y
};

/// Endings and bifurcations of the skeleton inside the foreground of `map`; `two_level` is the image before thinning.
/// Both images may be changed where short branches and spurs are cut.
std::vector<Minutia> detect_minutiae(Image& skeleton, Image& two_level, const BlockMap& map);

/// Joins facing endings across short gaps, drawing the join into the skeleton; both endings go.
void bridge_gaps(std::vector<Minutia>& minutiae, Image& skeleton);

/// Which minutiae have more than four others within a distance of 20 (squared distance 400 included): crowds that
/// noise leaves behind.
std::vector<bool> crowded(const std::vector<Minutia>& minutiae);

/// Drops what lies near the background, what a trace does not confirm, crowds, and pairs that look like noise;
/// keeps at most kMaxMinutiae.
void filter_minutiae(std::vector<Minutia>& minutiae, Image& skeleton, const BlockMap& map);

}  // namespace fingerprint
