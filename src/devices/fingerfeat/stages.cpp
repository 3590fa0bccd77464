/*
 * Turns a grey ridge image, in place, into a two-level image and then into thin lines, one
 * function per step. Block maps steer the early steps: the orientation picks the direction of each
 * filter, and estimate_period fills the periods that enhance and binarise read, so it has to run
 * before them. The later steps, majority_3x3, fill_holes and thin, compare or count pixel values
 * and need a two-level image. The filters read from a copy or from box sums taken beforehand, so a
 * pixel already written does not influence the next one. Nothing is kept between calls except the
 * shared read-only tables.
 */
#include "stages.h"

#include <algorithm>
#include <array>
#include <deque>

#include "tables.h"

namespace fingerprint {
namespace {

bool inside(int x, int y) {
    return x >= 0 && y >= 0 && x < kWidth && y < kHeight;
}

// The two outer rings of blocks, where filter taps may leave the image. Block 2 begins at pixel 7,
// and the taps of both kernels reach at most 7 pixels, so from there inwards none falls off the
// left or the top.
bool near_border(int bx, int by) {
    return bx < 2 || by < 2 || bx >= kBlocksX - 2 || by >= kBlocksY - 2;
}

/// Calls `f(x, y)` for the 3 × 3 pixels that a block stands for.
template <typename F>
void for_cell(int bx, int by, F f) {
    // Block 0 covers pixels 1 to 3 and block 1 covers 4 to 6. Row 0 and column 0 therefore belong
    // to no block, and the block's centre is at 3 * b + 2.
    for (int y = 3 * by + 1; y <= 3 * by + 3; ++y)
        for (int x = 3 * bx + 1; x <= 3 * bx + 3; ++x)
            f(x, y);
}

// The inverse of for_cell: pixels 1 to 3 give block 0, pixel 4 gives block 1. Pixel 0 and those
// beyond the last block take the nearest block.
int block_of_column(int x) {
    return std::clamp((x - 1) / 3, 0, kBlocksX - 1);
}

int block_of_row(int y) {
    return std::clamp((y - 1) / 3, 0, kBlocksY - 1);
}

/// Counts sign changes of the profile's derivative; a zero keeps the sign before it.
struct Extrema {
    int count = 0;
    // Index of the first derivative value that has the new sign; `last` is the same for the final
    // change. Both stay 0 while count is 0.
    int first = 0;
    int last = 0;
};

Extrema extrema(const std::array<int, 21>& d) {
    Extrema found;
    int sign = 0;
    for (int i = 0; i < 21; ++i) {
        const int s = d[i] > 0 ? 1 : d[i] < 0 ? -1 : 0;
        if (s == 0)
            continue;
        // The first nonzero value only sets the sign. With + 0 0 - the change is counted once, at
        // the minus.
        if (sign != 0 && s != sign) {
            if (found.count == 0)
                found.first = i;
            found.last = i;
            ++found.count;
        }
        sign = s;
    }
    return found;
}

}  // namespace

// A weighted mean along the ridge, which closes small breaks without mixing a ridge with its
// neighbours. It covers the background blocks too, since the map is asked for the orientation
// only.
void smooth_along(Image& image, const BlockMap& map) {
    const Image source = image;
    const auto& kernels = tables().smoothing;
    for (int by = 0; by < kBlocksY; ++by)
        for (int bx = 0; bx < kBlocksX; ++bx) {
            const SmoothingKernel& kernel = kernels[map.orientation(bx, by)];
            const bool border = near_border(bx, by);
            for_cell(bx, by, [&](int x, int y) {
                int sum = kernel.centre * source.at(x, y);
                int weights = kernel.centre;
                for (int t = 0; t < kernel.count; ++t) {
                    const Tap& tap = kernel.taps[t];
                    for (const int side : {1, -1}) {
                        const int tx = x + side * tap.offset.dx;
                        const int ty = y + side * tap.offset.dy;
                        // A tap outside the image is left out of both the sum and the weights.
                        if (!inside(tx, ty))
                            continue;
                        sum += tap.weight * source.at(tx, ty);
                        weights += tap.weight;
                    }
                }
                // Away from the border all taps count and the weights are known to be 256. Near
                // it, dividing by the weights really used keeps the edge from turning dark.
                image.at(x, y) = static_cast<uint8_t>(border ? sum / std::max(weights, 1) : sum / 256);
            });
        }
}

// Works in three passes, each needing the whole result of the one before: a class per block, the
// local mode, then a local mean. Only foreground blocks are written, so the others keep what the
// caller had in `periods`, where enhance and binarise take 0 as no period.
void estimate_period(const Image& image, const BlockMap& map, BlockMap& periods) {
    const Tables& t = tables();
    // Pass 1: the period class, 1 to 9, from the extrema of a profile across the ridges.
    std::vector<int> classes(map.bytes.size());
    // The profile reads 12 pixels each way without a bounds check, so the loops stay off the edge:
    // block 4 has its centre at pixel 14 and reaches down to pixel 2.
    for (int by = 4; by <= 114; ++by)
        for (int bx = 4; bx <= 79; ++bx) {
            if (!map.foreground(bx, by))
                continue;
            const int o = map.orientation(bx, by);
            const int cx = 3 * bx + 2;
            const int cy = 3 * by + 2;
            // 25 samples with the block's centre at index 12, one side running up from 13 and the
            // other down from 11.
            std::array<int, 25> p{};
            p[12] = image.at(cx, cy);
            for (int i = 0; i < 12; ++i) {
                const Offset step = t.profile[o][i];
                p[13 + i] = image.at(cx + step.dx, cy + step.dy);
                p[11 - i] = image.at(cx - step.dx, cy - step.dy);
            }
            // A smoothed derivative at sample i + 2. It takes two samples on either side, which is
            // why 25 samples leave 21 values.
            std::array<int, 21> d{};
            for (int i = 0; i < 21; ++i)
                d[i] = 5 * (p[i + 3] - p[i + 1]) + 3 * (p[i + 4] - p[i]);
            const Extrema e = extrema(d);
            // Three extrema at least, that is two half periods; fewer leave the class at 0, which
            // means unknown.
            if (e.count <= 2)
                continue;
            const int n = e.count - 1;
            // Extrema lie half a period apart, so the period is twice the span over n, times the
            // step length in 1/128 pixel, rounded. Extrema at 3, 7, 11 and 15 with scale 128 give
            // (192 + 3072) / 384 = 8 pixels, class 5; on a diagonal, with scale 181, the same
            // indices give 11.
            const int period = (n * 64 + (e.last - e.first) * t.profile_scale[o] * 2) / (n * 128);
            classes[by * kBlocksX + bx] = std::clamp(period, 4, 12) - 3;
        }

    // Pass 2: the most frequent class around each block, refined between its neighbours, in quarters.
    std::vector<int> refined(map.bytes.size());
    for (int by = 3; by <= 115; ++by)
        for (int bx = 3; bx <= 80; ++bx) {
            if (!map.foreground(bx, by))
                continue;
            // Classes use bins 1 to 9. Bins 0 and 10 stay empty so that peak - 1 and peak + 1 can
            // be read without a check.
            std::array<int, 11> histogram{};
            for (int y = by - 3; y <= by + 3; ++y)
                for (int x = bx - 3; x <= bx + 3; ++x)
                    if (x >= 0 && y >= 0 && x < kBlocksX && y < kBlocksY && classes[y * kBlocksX + x])
                        ++histogram[classes[y * kBlocksX + x]];
            int peak = 0;
            // On a tie the larger class wins.
            for (int c = 1; c <= 9; ++c)
                if (histogram[c] > 0 && histogram[c] >= histogram[peak])
                    peak = c;
            if (peak == 0)
                continue;
            const int around = histogram[peak - 1] + histogram[peak] + histogram[peak + 1];
            const int lean = histogram[peak + 1] - histogram[peak - 1];
            // In quarters of a class. With 20 blocks in class 5, 12 in class 6 and none in class
            // 4, around is 32 and lean is 12, so the result is 20 + 80 / 64 = 21. `around` cannot
            // be zero, as the peak bin holds at least one block.
            refined[by * kBlocksX + bx] = 4 * peak + (2 * lean * 2 + around) / (2 * around);
        }

    // Pass 3: the mean over 7 × 7 blocks, times four.
    for (int by = 0; by < kBlocksY; ++by)
        for (int bx = 0; bx < kBlocksX; ++bx) {
            if (!map.foreground(bx, by))
                continue;
            // Blocks without a class are left out of both sum and count, so they do not pull the
            // mean down. The result is 16 times the class: class 5 all around gives 4 * 20 = 80.
            int sum = 0;
            int n = 0;
            for (int y = std::max(0, by - 3); y <= std::min(kBlocksY - 1, by + 3); ++y)
                for (int x = std::max(0, bx - 3); x <= std::min(kBlocksX - 1, bx + 3); ++x)
                    if (const int v = refined[y * kBlocksX + x]) {
                        sum += v;
                        ++n;
                    }
            periods.at(bx, by) = n ? static_cast<uint8_t>(std::min(255, (4 * sum + n / 2) / n)) : 0;
        }
}

// Weighs ridge against valley with taps across the ridge, whose weights cancel the centre's 256.
// Brightness that is even over the window drops out, and only the ridge pattern remains.
void enhance(Image& image, const BlockMap& map, const BlockMap& periods) {
    const Image source = image;
    const Tables& t = tables();
    for (int by = 0; by < kBlocksY; ++by)
        for (int bx = 0; bx < kBlocksX; ++bx) {
            const int c = periods.at(bx, by);
            if (c == 0)
                continue;
            // The value is 16 * (period - 3), so 48, 80 and 112 stand for periods of 6, 8 and 10
            // pixels, the limits between the four bands.
            const int band = c <= 48 ? 0 : c <= 80 ? 1 : c <= 112 ? 2 : 3;
            const auto& taps = t.enhancement[band][t.enhancement_bin[map.orientation(bx, by)]];
            const bool border = near_border(bx, by);
            for_cell(bx, by, [&](int x, int y) {
                const int p = source.at(x, y);
                // Near the border each tap adds its difference to the centre instead. With all
                // taps inside, this equals the other form, because the taps weigh -256 together; a
                // missing tap adds nothing and the sum stays balanced.
                int sum = border ? 0 : 256 * p;
                for (const Tap& tap : taps)
                    for (const int side : {1, -1}) {
                        const int tx = x + side * tap.offset.dx;
                        const int ty = y + side * tap.offset.dy;
                        if (border)
                            sum += inside(tx, ty) ? tap.weight * (source.at(tx, ty) - p) : 0;
                        else
                            sum += tap.weight * source.at(tx, ty);
                    }
                // 32512 is 127 * 256, so a flat area comes out as 127; the clamp takes strong
                // swings on either side.
                image.at(x, y) = static_cast<uint8_t>(std::clamp((sum + 32512) / 256, 0, 255));
            });
        }
}

void binarise(Image& image, const BlockMap& periods) {
    const Image source = image;
    const BoxSums grey = BoxSums::of(kWidth, kHeight, source.pixels);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // A frame of valley, one pixel at the left and top, two at the bottom and three at the
            // right.
            if (y == 0 || y >= kHeight - 2 || x == 0 || x >= kWidth - 3) {
                image.at(x, y) = kValley;
                continue;
            }
            const int c = periods.at(block_of_column(x), block_of_row(y));
            if (c == 0) {
                image.at(x, y) = kValley;
                continue;
            }
            // The limits lie near periods of 7.5 and 10.5 pixels; the windows are 5 × 7, 7 × 11
            // and 9 × 15.
            const auto window = c <= 71    ? grey.around(x, y, 2, 3)
                                : c <= 119 ? grey.around(x, y, 3, 5)
                                           : grey.around(x, y, 4, 7);
            // Compares the pixel with the window's mean without dividing. Equality gives valley,
            // so a flat area yields no ridges.
            image.at(x, y) = source.at(x, y) * window.count >= window.sum ? kValley : kRidge;
        }
}

void update_mask(BlockMap& map) {
    // Counts are taken before any block changes, so the order of the loop does not matter. The
    // limit stays at 40 where the window is cut off: a corner block sees 25 blocks at most and
    // always becomes background.
    std::vector<int> foreground(map.bytes.size());
    for (size_t i = 0; i < map.bytes.size(); ++i)
        foreground[i] = !(map.bytes[i] & kBackground);
    const BoxSums counts = BoxSums::of(kBlocksX, kBlocksY, foreground);
    for (int by = 0; by < kBlocksY; ++by)
        for (int bx = 0; bx < kBlocksX; ++bx)
            if (counts.around(bx, by, 4, 4).sum <= 40)
                map.at(bx, by) |= kBackground;
}

void majority_3x3(Image& image) {
    // The sum stands for a count of valley pixels, which holds only while the image has two
    // levels. Border pixels have a cut window and are set to valley outright.
    const BoxSums sums = BoxSums::of(kWidth, kHeight, image.pixels);
    Image result;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool border = x == 0 || y == 0 || x == kWidth - 1 || y == kHeight - 1;
            result.at(x, y) = border || sums.around(x, y, 1, 1).sum >= 1152 ? kValley : kRidge;
        }
    image = std::move(result);
}

// Floods each valley region once and keeps its pixels in `region`, because its size is known only
// when the queue runs empty.
void fill_holes(Image& image) {
    constexpr size_t kSmallest = 30;
    std::vector<bool> seen(image.pixels.size());
    std::vector<int> region;
    std::deque<int> queue;
    for (int start = 0; start < static_cast<int>(image.pixels.size()); ++start) {
        if (seen[start] || image.pixels[start] != kValley)
            continue;
        region.clear();
        queue.push_back(start);
        seen[start] = true;
        while (!queue.empty()) {
            const int i = queue.front();
            queue.pop_front();
            region.push_back(i);
            const int x = i % kWidth;
            const int y = i / kWidth;
            for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                if (!inside(x + dx, y + dy))
                    continue;
                const int j = (y + dy) * kWidth + x + dx;
                if (!seen[j] && image.pixels[j] == kValley) {
                    // Marked when queued, not when taken out, so a pixel with several valley
                    // neighbours enters the region once and is counted once.
                    seen[j] = true;
                    queue.push_back(j);
                }
            }
        }
        if (region.size() < kSmallest)
            for (const int i : region)
                image.pixels[i] = kRidge;
    }
}

// Leaves grey steps along the ridge edges, so the result is no longer a two-level image.
void smooth_5_point(Image& image) {
    const Image source = image;
    for (int y = 1; y < kHeight - 1; ++y)
        for (int x = 1; x < kWidth - 1; ++x)
            image.at(x, y) = static_cast<uint8_t>((4 * source.at(x, y) + source.at(x, y - 1) + source.at(x, y + 1) +
                                                   source.at(x - 1, y) + source.at(x + 1, y)) /
                                                  8);
}

// Peels pixels off the ridges in at most six passes, each made of two sub-iterations that work
// from opposite sides. Taking both sides at once could remove a line two pixels wide altogether.
void thin(Image& image) {
    constexpr int kPasses = 6;
    const auto& deletable = tables().deletable;
    // Rows that a sub-iteration may still change, one set for each of the two.
    std::array<std::vector<bool>, 2> live = {std::vector<bool>(kHeight, true), std::vector<bool>(kHeight, true)};
    for (int pass = 0; pass < kPasses; ++pass) {
        bool deleted_any = false;
        for (int sub = 0; sub < 2; ++sub) {
            // Decisions within a sub-iteration rest on the image as it was at its start; deletions
            // are seen only by the next one.
            const Image before = image;
            for (int y = 1; y <= kHeight - 2; ++y) {
                if (!live[sub][y])
                    continue;
                bool deleted = false;
                for (int x = 1; x <= kWidth - 2; ++x) {
                    if (before.at(x, y) != kRidge)
                        continue;
                    uint8_t code = neighbour_code(before, x, y);
                    // Swapping the halves turns the neighbourhood by 180 degrees, so one table
                    // serves both sides: 0x10, valley only below, is looked up as 0x01, valley
                    // only above.
                    if (sub == 1)
                        code = static_cast<uint8_t>(code >> 4 | code << 4);
                    if (deletable[code]) {
                        image.at(x, y) = kValley;
                        deleted = true;
                    }
                }
                // A row in which this sub-iteration deleted nothing is skipped by it in later
                // passes; the other sub-iteration keeps its own set.
                live[sub][y] = deleted;
                deleted_any = deleted_any || deleted;
            }
        }
        if (!deleted_any)
            break;
    }
}

}  // namespace fingerprint
