/*
 * Estimates the direction of the ridges in each block of a fingerprint image and tells foreground
 * from background. Grey differences along eight steps give a block four signed components, which
 * are summed over the blocks around it before orientation_of turns them into one index. mean_3x3
 * and normalise_contrast prepare the pixels. quality makes a first map and a score from the
 * normalised image; second_orientation makes a finer map, whose directions come from a two-level
 * image smoothed along its own first estimate. In a map byte the orientation and the kBackground
 * flag live side by side.
 */
#include "analysis.h"

#include <algorithm>
#include <cstdlib>

#include "stages.h"
#include "tables.h"

namespace fingerprint {
namespace {

/// One pixel pair of a directional sum, in window offsets (row, column); ×2 pairs have weight 2.
struct Pair {
    // The row comes first here, while Image::at takes the column first, so directional_sum swaps
    // them.
    int8_t r1, c1, r2, c2, weight;
};

using Sum = Pair[6];

// The step between the two pixels of each pair: SV (2, 0), SH (0, 2), SM (2, 2), SA (2, -2), Sa (1, 2), Sb (2, -1),
// Sc (2, 1), Sd (1, -2).
constexpr Sum kSV = {{2, 2, 0, 2, 2}, {2, 2, 4, 2, 2}, {2, 1, 0, 1, 1},
                     {2, 1, 4, 1, 1}, {2, 3, 0, 3, 1}, {2, 3, 4, 3, 1}};
constexpr Sum kSH = {{2, 2, 2, 0, 2}, {2, 2, 2, 4, 2}, {1, 2, 1, 0, 1},
                     {1, 2, 1, 4, 1}, {3, 2, 3, 0, 1}, {3, 2, 3, 4, 1}};
constexpr Sum kSM = {{2, 2, 0, 0, 2}, {2, 2, 4, 4, 2}, {1, 2, 3, 4, 1},
                     {2, 1, 4, 3, 1}, {2, 3, 0, 1, 1}, {3, 2, 1, 0, 1}};
constexpr Sum kSA = {{2, 2, 4, 0, 2}, {2, 2, 0, 4, 2}, {1, 2, 3, 0, 1},
                     {2, 3, 4, 1, 1}, {3, 2, 1, 4, 1}, {2, 1, 0, 3, 1}};
constexpr Sum kSa = {{2, 2, 1, 0, 2}, {2, 2, 3, 4, 2}, {1, 2, 2, 4, 1},
                     {1, 2, 0, 0, 1}, {3, 2, 2, 0, 1}, {3, 2, 4, 4, 1}};
constexpr Sum kSb = {{2, 2, 0, 3, 2}, {2, 2, 4, 1, 2}, {2, 1, 0, 2, 1},
                     {2, 1, 4, 0, 1}, {2, 3, 0, 4, 1}, {2, 3, 4, 2, 1}};
constexpr Sum kSc = {{2, 2, 0, 1, 2}, {2, 2, 4, 3, 2}, {2, 1, 0, 0, 1},
                     {2, 1, 4, 2, 1}, {2, 3, 0, 2, 1}, {2, 3, 4, 4, 1}};
constexpr Sum kSd = {{2, 2, 3, 0, 2}, {2, 2, 1, 4, 2}, {1, 2, 2, 0, 1},
                     {1, 2, 0, 4, 1}, {3, 2, 4, 0, 1}, {3, 2, 2, 4, 1}};

// kBases holds the running sums of kWeights, 480 for the whole round of eight sectors. kFlat is
// kBases / 4, rounded: 71 / 4 gives 18.
constexpr int kWeights[8] = {71, 49, 49, 71, 71, 49, 49, 71};
constexpr int kBases[8] = {0, 71, 120, 169, 240, 311, 360, 409};
constexpr int kFlat[8] = {0, 18, 30, 42, 60, 78, 90, 102};

/// Thresholds of the foreground, for the 11 × 11 blocks around a block.
constexpr int64_t kMinTotal = 29040;
constexpr int64_t kMinEnergy = 52272;
constexpr int kMinForeground = 3998;

// Blocks lie 3 pixels apart but the window is 5 × 5, so neighbours overlap by 2 pixels and the
// image must reach that far past the last block. The weights of a sum add up to 8, which limits
// the result to 8 × 255 = 2040.
int directional_sum(const Image& image, int bx, int by, const Sum& sum) {
    const int x = 3 * bx;
    const int y = 3 * by;
    int total = 0;
    for (const Pair& p : sum)
        total += p.weight * std::abs(image.at(x + p.c1, y + p.r1) - image.at(x + p.c2, y + p.r2));
    return total;
}

// Rounds halves away from zero, so opposite inputs give opposite results: 16 gives 1, -16 gives
// -1, and 15 gives 0.
int rounded_32nd(int x) {
    return x >= 0 ? (x + 16) / 32 : (x - 16) / 32;
}

/// The per-block components summed over the (2r + 1)² blocks around each block.
struct NeighbourhoodSums {
    std::vector<int64_t> k[4];
    std::vector<int64_t> total;
    std::vector<int64_t> blocks;  ///< how many blocks each sum covers
};

// The components keep their signs while they are summed, so blocks that agree on a direction add
// up and blocks that disagree cancel out. energy_at is therefore large only where the ridges
// around a block run alike.
NeighbourhoodSums neighbourhood_sums(const Image& image, int radius) {
    const size_t n = kBlocksX * kBlocksY;
    std::vector<int64_t> c[4] = {std::vector<int64_t>(n), std::vector<int64_t>(n), std::vector<int64_t>(n),
                                 std::vector<int64_t>(n)};
    std::vector<int64_t> totals(n);
    for (int by = 0; by < kBlocksY; ++by)
        for (int bx = 0; bx < kBlocksX; ++bx) {
            const Components components = block_components(image, bx, by);
            for (int i = 0; i < 4; ++i)
                c[i][by * kBlocksX + bx] = components.c[i];
            totals[by * kBlocksX + bx] = components.total;
        }
    NeighbourhoodSums sums;
    const BoxSums boxes[4] = {BoxSums(kBlocksX, kBlocksY, c[0]), BoxSums(kBlocksX, kBlocksY, c[1]),
                              BoxSums(kBlocksX, kBlocksY, c[2]), BoxSums(kBlocksX, kBlocksY, c[3])};
    const BoxSums total_box(kBlocksX, kBlocksY, totals);
    for (auto& k : sums.k)
        k.resize(n);
    sums.total.resize(n);
    sums.blocks.resize(n);
    for (int by = 0; by < kBlocksY; ++by)
        for (int bx = 0; bx < kBlocksX; ++bx) {
            const size_t i = by * kBlocksX + bx;
            for (int j = 0; j < 4; ++j)
                sums.k[j][i] = boxes[j].around(bx, by, radius, radius).sum;
            const auto window = total_box.around(bx, by, radius, radius);
            sums.total[i] = window.sum;
            sums.blocks[i] = window.count;
        }
    return sums;
}

int orientation_at(const NeighbourhoodSums& sums, size_t i) {
    const int64_t k[4] = {sums.k[0][i], sums.k[1][i], sums.k[2][i], sums.k[3][i]};
    return orientation_of(k);
}

int64_t energy_at(const NeighbourhoodSums& sums, size_t i) {
    return std::abs(sums.k[0][i]) + std::abs(sums.k[1][i]) + std::abs(sums.k[2][i]) + std::abs(sums.k[3][i]);
}

}  // namespace

void mean_3x3(Image& image) {
    const BoxSums sums = BoxSums::of(kWidth, kHeight, image.pixels);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const auto window = sums.around(x, y, 1, 1);
            image.at(x, y) = static_cast<uint8_t>(window.sum / window.count);
        }
}

// Stretches the grey around the local mean to the full range. The mean comes from 9 × 9 pixels,
// the spread from the average deviation over 255 × 255. Both are worked out before the first pixel
// is overwritten, so the result does not depend on the order of the loop.
void normalise_contrast(Image& image) {
    const BoxSums grey = BoxSums::of(kWidth, kHeight, image.pixels);
    std::vector<int> means(image.pixels.size());
    std::vector<int64_t> deviations(image.pixels.size());
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const auto window = grey.around(x, y, 4, 4);
            const int i = y * kWidth + x;
            means[i] = static_cast<int>(window.sum / window.count);
            deviations[i] = std::abs(image.pixels[i] - means[i]);
        }
    const BoxSums spread(kWidth, kHeight, deviations);
    const auto& reciprocal = tables().reciprocal;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int i = y * kWidth + x;
            const int m = means[i];
            if (m == 0)
                continue;
            const auto window = spread.around(x, y, 127, 127);
            const int d = static_cast<int>(window.sum / window.count);
            // With m = 120 and d = 30, grey 90 and below becomes 0, and 150 and above becomes 255.
            // With d = 0 both limits equal m, and a pixel equal to m becomes 0.
            const int lo = d < m ? m - d : 0;
            const int hi = m + d < 255 ? m + d : 255;
            const int c = image.pixels[i];
            // Past both tests c lies strictly between the limits, so hi - lo is at least 2 and the
            // reciprocal is never looked up for 0.
            if (c <= lo)
                image.pixels[i] = 0;
            else if (c >= hi)
                image.pixels[i] = 255;
            else
                image.pixels[i] = static_cast<uint8_t>(std::min<int64_t>(
                    255, (static_cast<int64_t>(c - lo) * reciprocal[hi - lo]) >> Tables::kReciprocalShift));
        }
    mean_3x3(image);
}

// Each component sets two steps at right angles against each other; level ridges make sv exceed
// sh, so the first turns positive. The factors even out the step lengths: 48 × 2, 43 × √5 and 34 ×
// √8 all come to about 96.
Components block_components(const Image& image, int bx, int by) {
    const int sv = directional_sum(image, bx, by, kSV);
    const int sh = directional_sum(image, bx, by, kSH);
    const int sm = directional_sum(image, bx, by, kSM);
    const int sa_ = directional_sum(image, bx, by, kSA);
    const int a = directional_sum(image, bx, by, kSa);
    const int b = directional_sum(image, bx, by, kSb);
    const int c = directional_sum(image, bx, by, kSc);
    const int d = directional_sum(image, bx, by, kSd);
    return {{rounded_32nd(48 * (sv - sh)), rounded_32nd(43 * (b - a)), rounded_32nd(34 * (sa_ - sm)),
             rounded_32nd(43 * (d - c))},
            (a + b + c + d + 2) / 4};
}

// Treats the four components and their negatives as a ring of eight, finds the neighbouring pair
// with the largest sum, and interpolates within that sector. On a tie the lower index wins, and
// four zeros give 0.
int orientation_of(const int64_t (&k)[4]) {
    const int64_t items[8] = {k[0], k[1], k[2], k[3], -k[0], -k[1], -k[2], -k[3]};
    const auto item = [&](int i) { return items[(i % 8 + 8) % 8]; };
    int best = 0;
    for (int i = 1; i < 8; ++i)
        if (item(i) + item(i + 1) > item(best) + item(best + 1))
            best = i;
    // The best pair beats the pairs on either side, so t is never negative and the share of the
    // sector stays between 0 and 1. For k = {10, 10, 0, 0}, best is 0 and t is 20: (10 × 71 + 10)
    // / 20 = 36, and (36 + 2) / 4 = 9.
    const int64_t t = item(best) + item(best + 1) - item(best + 2) - item(best - 1);
    const int64_t e = t != 0 ? (((item(best + 1) - item(best - 1)) * kWeights[best] + t / 2) / t + kBases[best] + 2) / 4
                             : kFlat[best];
    // The last sector can round up to 480 / 4 = 120; an index outside the range becomes 0.
    return e >= 0 && e < kOrientations ? static_cast<int>(e) : 0;
}

// Redraws the background flag from the blocks around and leaves the orientation alone. The
// threshold is a plain count, not a share: radius 5 and threshold 60 ask for 61 foreground blocks
// out of 121, and just as many at the edge of the map.
void majority_of_blocks(BlockMap& map, int radius, int threshold) {
    std::vector<int> foreground(map.bytes.size());
    for (size_t i = 0; i < map.bytes.size(); ++i)
        foreground[i] = !(map.bytes[i] & kBackground);
    const BoxSums counts = BoxSums::of(kBlocksX, kBlocksY, foreground);
    for (int by = 0; by < kBlocksY; ++by)
        for (int bx = 0; bx < kBlocksX; ++bx) {
            uint8_t& block = map.at(bx, by);
            block = counts.around(bx, by, radius, radius).sum > threshold ? block & kOrientation : block | kBackground;
        }
}

// Fills the map before any return, so the caller has it whatever the score. Values from 12 to 50
// stand for a print that is too small or off centre.
int quality(const Image& normalised, BlockMap& map) {
    const NeighbourhoodSums sums = neighbourhood_sums(normalised, 5);
    int64_t count = 0;
    int64_t energy = 0;
    for (size_t i = 0; i < map.bytes.size(); ++i) {
        const int64_t u = energy_at(sums, i);
        // These limits are for a full window of 121 blocks, 240 and 432 for each, and are not
        // lowered where the window covers fewer.
        const bool background = sums.total[i] < kMinTotal || u < kMinEnergy;
        map.bytes[i] = static_cast<uint8_t>(orientation_at(sums, i) | (background ? kBackground : 0));
        if (!background) {
            ++count;
            // A counted block adds at least 52272 / 256 = 204, so a computed score stays above all
            // the fixed results.
            energy += u / 256;
        }
    }
    majority_of_blocks(map, 5, 60);
    if (count == 0)
        return 100;
    if (count < kMinForeground)
        return 12;
    double cx = 0, cy = 0;
    int foreground = 0;
    for (int by = 0; by < kBlocksY; ++by)
        for (int bx = 0; bx < kBlocksX; ++bx)
            if (map.foreground(bx, by)) {
                cx += bx;
                cy += by;
                ++foreground;
            }
    if (foreground == 0)
        return 12;
    // The centre is that of the map after the majority vote, while count was taken before it.
    // Relative to block (42, 59), columns below 28 give 20 and above 56 give 30; rows below 39
    // give 40 and above 79 give 50.
    cx = cx / foreground - 42;
    cy = cy / foreground - 59;
    if (cx < -14)
        return 20;
    if (cx > 14)
        return 30;
    if (cy < -20)
        return 40;
    if (cy > 20)
        return 50;
    return static_cast<int>(std::max<int64_t>((count / 2 + energy) / count, 100));
}

// Sets no background flag, which second_orientation relies on when it combines the two maps.
void two_level_orientation(const Image& image, BlockMap& map) {
    const NeighbourhoodSums sums = neighbourhood_sums(image, 4);
    for (size_t i = 0; i < map.bytes.size(); ++i)
        map.bytes[i] = static_cast<uint8_t>(orientation_at(sums, i));
}

void second_orientation(const Image& filtered, const Image& normalised, BlockMap& map) {
    const NeighbourhoodSums sums = neighbourhood_sums(normalised, 5);
    for (size_t i = 0; i < map.bytes.size(); ++i) {
        const int64_t blocks = sums.blocks[i];
        // The limits grow with the number of blocks summed, so a block at the edge is judged by
        // the same average as one in the middle.
        const bool background = sums.total[i] < 240 * blocks || energy_at(sums, i) < 432 * blocks;
        map.bytes[i] = static_cast<uint8_t>(orientation_at(sums, i) | (background ? kBackground : 0));
    }
    majority_of_blocks(map, 5, 60);

    // The orientation proper comes from a two-level image: the filtered image smoothed along the first estimate and
    // cut at the mean of its 7 × 7 and 15 × 15 means.
    Image smoothed = filtered;
    // Needs the first estimate complete in map, as the smoothing follows it.
    smooth_along(smoothed, map);
    const BoxSums grey = BoxSums::of(kWidth, kHeight, smoothed.pixels);
    Image two_level;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const auto near = grey.around(x, y, 3, 3);
            const auto far = grey.around(x, y, 7, 7);
            // The sum of two means is twice their average, so the pixel is doubled instead of
            // halving the sum: means of 100 and 105 make 205, and 103 is a valley while 102 is a
            // ridge.
            const int64_t threshold = near.sum / near.count + far.sum / far.count;
            two_level.at(x, y) = 2 * smoothed.at(x, y) >= threshold ? kValley : kRidge;
        }
    BlockMap orientations;
    two_level_orientation(two_level, orientations);
    // The flag stays from the normalised image, and only the direction is taken from the two-level
    // one.
    for (size_t i = 0; i < map.bytes.size(); ++i)
        map.bytes[i] = static_cast<uint8_t>((map.bytes[i] & kBackground) | orientations.bytes[i]);
}

}  // namespace fingerprint
