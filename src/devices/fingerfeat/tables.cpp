/*
 * Computes the lookup tables of the analysis and the small integer helpers that go with them.
 * make_tables builds everything once, and tables() hands out the same instance from then on.
 * Angles come in two scales: orientations in steps of 1.5 degrees for the filters, and directions
 * in 1/240 of a turn for direction_240 and turn_between. neighbour_code forms the index for the
 * tables by code, so its bit order and the tables must change together. BoxSums answers window
 * sums in constant time after one run over the values.
 */
#include "tables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace fingerprint {
namespace {

// Codes, as neighbour_code forms them, at which thin deletes a ridge pixel. Its second
// sub-iteration looks them up after a half turn, so a change here affects both.
constexpr uint8_t kDeletable[] = {0x01, 0x03, 0x07, 0x0F, 0x1C, 0x1E, 0x1F, 0x27, 0x2F, 0x3C, 0x3E, 0x40,
                                  0x60, 0x70, 0x78, 0x7C, 0x81, 0x83, 0x87, 0x8F, 0x9C, 0x9E, 0xA7, 0xBC,
                                  0xC0, 0xC1, 0xC3, 0xC7, 0xE0, 0xE1, 0xE3, 0xF0, 0xF1, 0xF8};
constexpr uint8_t kSpur[] = {0x17, 0x1B, 0x1D, 0x33, 0x37, 0x39, 0x3B, 0x3D, 0x47, 0x4E, 0x4F, 0x5C, 0x5E,
                             0x5F, 0x63, 0x66, 0x67, 0x6C, 0x6E, 0x6F, 0x71, 0x73, 0x74, 0x76, 0x77, 0x79,
                             0x7B, 0x7D, 0x8D, 0x93, 0x97, 0x99, 0x9B, 0x9D, 0xB1, 0xB3, 0xB7, 0xB9, 0xBB,
                             0xBD, 0xC5, 0xC6, 0xCC, 0xCD, 0xCE, 0xD1, 0xD3, 0xD7, 0xD8, 0xD9, 0xDB, 0xDC,
                             0xDD, 0xDE, 0xE4, 0xE5, 0xE6, 0xEC, 0xED, 0xEE, 0xF4, 0xF5, 0xF6};

/// The ridge periods that the four enhancement bands stand for, in pixels.
constexpr double kBandPeriods[4] = {5.5, 7.5, 9.5, 11.5};

double angle_of(int orientation) {
    return orientation * 1.5 * std::numbers::pi / 180;
}

// Takes the row offset first, in the order of Offset's fields.
Offset rounded(double dy, double dx) {
    return {static_cast<int8_t>(std::lround(dy)), static_cast<int8_t>(std::lround(dx))};
}

SmoothingKernel smoothing_kernel(int orientation) {
    // Ridges run along (cos a, sin a): a triangle of seven taps each way, and the rest in the centre.
    const double a = angle_of(orientation);
    SmoothingKernel kernel{256, 7, {}};
    for (int d = 1; d <= 7; ++d) {
        // The weights fall from 28 to 4 and add up to 112 on each side, which leaves 256 - 224 =
        // 32 for the centre.
        const auto weight = static_cast<int16_t>(4 * (8 - d));
        kernel.taps[d - 1] = {weight, rounded(d * std::sin(a), d * std::cos(a))};
        kernel.centre = static_cast<int16_t>(kernel.centre - 2 * weight);
    }
    return kernel;
}

// A bin spans three orientations and uses the middle one, hence bin * 3 + 1.
std::array<Tap, 5> enhancement_kernel(double period, int bin) {
    // Across the ridges, along (-sin a, cos a) in (x, y): a cosine of the period under a Gaussian, shifted so that
    // the whole kernel sums to zero. A flat area thus comes out as the middle grey.
    const double a = angle_of(bin * 3 + 1);
    const double sigma = period / 2.5;
    std::array<Tap, 5> taps{};
    int sum = 0;
    double raw[5];
    double raw_sum = 0;
    for (int j = 0; j < 5; ++j) {
        // Taps lie an eighth of a period apart, from 45 to 225 degrees of the cosine. After
        // rounding two may share a pixel: at period 5.5 and bin 0, distances 0.69 and 1.38 both
        // give 1, and their weights simply add up.
        const double d = (j + 1) * period / 8;
        raw[j] = 256 * std::cos(2 * std::numbers::pi * d / period) * std::exp(-d * d / (2 * sigma * sigma));
        raw_sum += raw[j];
        taps[j].offset = rounded(d * std::cos(a), -d * std::sin(a));
    }
    // The excess of the centre and both sides is spread over the ten taps.
    const double shift = (256 + 2 * raw_sum) / 10;
    for (int j = 0; j < 4; ++j) {
        taps[j].weight = static_cast<int16_t>(std::lround(raw[j] - shift));
        sum += taps[j].weight;
    }
    // The last tap takes up the rounding errors of the others, so the five weigh exactly -128 and
    // the centre's 256 is cancelled to the last unit. enhance relies on this for its middle grey.
    taps[4].weight = static_cast<int16_t>(-128 - sum);
    return taps;
}

// Must not call tables(), directly or through direction_240, since the instance is still being
// initialised at that point.
Tables make_tables() {
    Tables t{};
    for (int code = 0; code < 256; ++code) {
        // Counts the steps from valley to ridge going round, that is the separate runs of ridge
        // neighbours. A vertical line through the pixel, code 0xEE, has 2; codes 0x00 and 0xFF
        // have 0.
        int crossings = 0;
        for (int i = 0; i < 8; ++i)
            crossings += ((code >> i) & 1) && !((code >> ((i + 1) % 8)) & 1);
        t.crossing_number[code] = static_cast<uint8_t>(crossings);
        // A zero step means that there is no single way on. Only one run of ridge neighbours makes
        // the step unique: with code 0xF9, right and upper right are ridge, and the step goes
        // right.
        t.trace_step[code] = {0, 0};
        if (crossings == 1) {
            // Ridge neighbours are clear bits: the four nearest first.
            for (const int i : {0, 2, 4, 6, 1, 3, 5, 7})
                if (!((code >> i) & 1)) {
                    t.trace_step[code] = kNeighbours[i];
                    break;
                }
        }
    }
    for (const uint8_t code : kDeletable)
        t.deletable[code] = true;
    for (const uint8_t code : kSpur)
        t.spur[code] = true;
    for (int o = 0; o < kOrientations; ++o) {
        t.smoothing[o] = smoothing_kernel(o);
        const double a = angle_of(o);
        const double nx = -std::sin(a);
        const double ny = std::cos(a);
        // Dividing by the larger component moves every step exactly one pixel on that axis, so no
        // sample is taken twice. At 45 degrees the step is (1, 1) in size, 1.41 pixels long, and
        // the scale is 181.
        const double major = std::max(std::abs(nx), std::abs(ny));
        for (int i = 0; i < 12; ++i)
            t.profile[o][i] = rounded((i + 1) * ny / major, (i + 1) * nx / major);
        t.profile_scale[o] = static_cast<int>(std::lround(128 / major));
    }
    // Filled for every byte value, so enhance can index it with whatever the map holds; values
    // past the last orientation share the last bin.
    for (int o = 0; o < 256; ++o)
        t.enhancement_bin[o] = static_cast<uint8_t>(std::min(o, kOrientations - 1) / 3);
    for (int band = 0; band < 4; ++band)
        for (int bin = 0; bin < 40; ++bin)
            t.enhancement[band][bin] = enhancement_kernel(kBandPeriods[band], bin);
    // First quadrant only, 0 to 60; direction_240 mirrors it into the others.
    for (int dy = 0; dy < 128; ++dy)
        for (int dx = 0; dx < 128; ++dx)
            t.arctangent[dy][dx] =
                dx == 0 && dy == 0
                    ? 0
                    : static_cast<uint8_t>(std::lround(std::atan2(dy, dx) * 240 / (2 * std::numbers::pi)));
    // Entry 0 stays 0, as there is nothing to divide by. For width 100 the entry is 167117, and 50
    // * 167117 >> 16 gives 127.
    for (int width = 1; width < 256; ++width)
        t.reciprocal[width] = static_cast<uint32_t>(std::lround(255.0 * (1 << Tables::kReciprocalShift) / width));
    return t;
}

}  // namespace

// The language guarantees that the static is initialised once, even when several threads arrive
// first together.
const Tables& tables() {
    static const Tables instance = make_tables();
    return instance;
}

uint8_t neighbour_code(const Image& image, int x, int y) {
    uint8_t code = 0;
    for (int i = 0; i < 8; ++i) {
        const int nx = x + kNeighbours[i].dx;
        const int ny = y + kNeighbours[i].dy;
        const bool outside = nx < 0 || ny < 0 || nx >= kWidth || ny >= kHeight;
        // `outside` is tested first so that no pixel beyond the image is read. Anything other than
        // kValley counts as ridge, so the code is meaningful for two-level images.
        if (outside || image.at(nx, ny) == kValley)
            code |= static_cast<uint8_t>(1 << i);
    }
    return code;
}

int direction_240(int dx, int dy) {
    const int ax = std::abs(dx);
    const int ay = std::abs(dy);
    const int larger = std::max(ax, ay);
    // Rounded up, so that both quotients fit the table: 127 keeps scale 1, 128 gets 2, and 300
    // gets 3 and becomes 100.
    const int scale = larger > 127 ? (larger + 126) / 127 : 1;
    const int q = tables().arctangent[ay / scale][ax / scale];
    int direction = 0;
    if (dx >= 0 && dy >= 0)
        direction = q;
    else if (dx < 0 && dy >= 0)
        direction = 120 - q;
    else if (dx < 0)
        direction = 120 + q;
    else
        direction = 240 - q;
    // A shallow angle just below +x has q = 0 and would give 240: (100, -1) comes out as 0. The
    // zero vector gives 0 too.
    return direction % 240;
}

// Goes the short way round: 5 and 235 differ by 230, which gives 10.
int turn_between(int a, int b) {
    const int d = std::abs(a - b) % 240;
    return std::min(d, 240 - d);
}

// Rounds down, and gives 0 for negative input. The floating-point root can be off by one for large
// values, which the two loops put right. The result fits an int for values below 2^62.
int integer_sqrt(int64_t value) {
    if (value <= 0)
        return 0;
    auto root = static_cast<int64_t>(std::sqrt(static_cast<double>(value)));
    while (root * root > value)
        --root;
    while ((root + 1) * (root + 1) <= value)
        ++root;
    return static_cast<int>(root);
}

// Entry (x, y) holds the sum of all values above and to the left of it. The extra first row and
// column stay zero, so windows at the edge need no special case. `values` is read row by row and
// must hold width * height entries.
BoxSums::BoxSums(int width, int height, const std::vector<int64_t>& values)
    : m_width(width), m_height(height), m_table(static_cast<size_t>((width + 1) * (height + 1))) {
    for (int y = 0; y < height; ++y) {
        int64_t row = 0;
        for (int x = 0; x < width; ++x) {
            row += values[y * width + x];
            m_table[(y + 1) * (width + 1) + x + 1] = m_table[y * (width + 1) + x + 1] + row;
        }
    }
}

// The window is cut at the edges and count is the number of values really in it: x = 0 with rx = 2
// covers 3 columns. The corner at the top left is subtracted twice, hence added back.
BoxSums::Window BoxSums::around(int x, int y, int rx, int ry) const {
    const int x0 = std::max(0, x - rx);
    const int x1 = std::min(m_width, x + rx + 1);
    const int y0 = std::max(0, y - ry);
    const int y1 = std::min(m_height, y + ry + 1);
    const int w = m_width + 1;
    const int64_t sum = m_table[y1 * w + x1] - m_table[y0 * w + x1] - m_table[y1 * w + x0] + m_table[y0 * w + x0];
    return {sum, static_cast<int64_t>(x1 - x0) * (y1 - y0)};
}

}  // namespace fingerprint
