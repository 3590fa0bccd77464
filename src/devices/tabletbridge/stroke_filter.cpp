/*
 * Steadies a pen stroke by averaging each raw point with up to eight earlier ones. smooth() first
 * records the direction, turn and length of the step, then chooses a mode and a strength from the
 * speed and, once eight samples are held, the turns. apply() computes the point, and the raw and
 * smoothed values are pushed last. That order matters: until the push, index m_count - 1 is still
 * the previous sample. After each call, equal indexes in all the arrays belong to the same sample.
 */
#include "stroke_filter.h"

#include <algorithm>
#include <cstdlib>

namespace tablet {
namespace {

/// tan of the first 33 steps of 1/256 turn, times 256.
constexpr uint8_t kTangents[33] = {3,   9,   16,  22,  28,  35,  42,  48,  53,  62,  68,  74,  81,  88,  95,  102, 110,
                                   117, 125, 133, 141, 150, 158, 167, 176, 185, 195, 205, 215, 226, 238, 250, 255};

/// (|p - oldest| + m / 2) / m: how far a coordinate has moved per sample over the history.
int speed(int p, uint16_t oldest, int count) {
    // With count samples held, the oldest lies count steps back. From 100 to 130 over 8 samples
    // gives (30 + 4) / 8 = 4.
    return count == 0 ? 0 : (std::abs(p - oldest) + count / 2) / count;
}

}  // namespace

uint8_t direction_code(int dx, int dy) {
    if (dy == 0)
        return dx < 0 ? 128 : 0;
    if (dx == 0)
        return dy > 0 ? 64 : 192;
    const int ax = std::abs(dx);
    const int ay = std::abs(dy);
    if (ax == ay)
        return dx > 0 ? (dy > 0 ? 32 : 224) : (dy > 0 ? 96 : 160);
    // Unequal sides keep q at 255 or less, so the last table entry ends the search at the latest.
    // For (100, 50), q is 128 and k is 19; for (50, 100) the angle is mirrored about the diagonal,
    // 64 - 19 = 45.
    const int q = std::min(ax, ay) * 256 / std::max(ax, ay);
    int k = static_cast<int>(std::find_if(std::begin(kTangents), std::end(kTangents), [q](int t) { return t >= q; }) -
                             std::begin(kTangents));
    if (ax < ay)
        k = 64 - k;
    if (dx > 0)
        return static_cast<uint8_t>(dy > 0 ? k : (256 - k) & 0xFF);
    return static_cast<uint8_t>(dy > 0 ? 128 - k : 128 + k);
}

void StrokeFilter::record_step(Point raw) {
    if (m_count < 1)
        return;
    int i = m_count;
    if (m_count == kLength) {
        std::shift_left(m_direction.begin(), m_direction.end(), 1);
        std::shift_left(m_turn.begin(), m_turn.end(), 1);
        std::shift_left(m_step.begin(), m_step.end(), 1);
        i = kLength - 1;
    }
    const int16_t dx = static_cast<int16_t>(raw.x - m_raw_x[m_count - 1]);
    const int16_t dy = static_cast<int16_t>(raw.y - m_raw_y[m_count - 1]);
    m_direction[i] = direction_code(dx, dy);
    if (m_count >= 2) {
        // The difference is wrapped into -128 to 127, the short way round: from direction 250 to 6
        // it is -244, which becomes 12.
        int turn = m_direction[i] - m_direction[i - 1];
        if (turn >= 128)
            turn -= 256;
        else if (turn < -128)
            turn += 256;
        m_turn[i] = static_cast<int8_t>(turn);
    }
    m_step[i] = static_cast<uint16_t>(std::max(std::abs(dx), std::abs(dy)));
}

int StrokeFilter::rate_limited(int proposal) {
    // An unset level of 255 skips the limit, so the first proposal of a stroke is taken whole.
    // Later, level 3 with proposal 7 gives 4.
    if (m_level <= kLength)
        proposal = std::max(0, std::clamp(proposal, m_level - 1, m_level + 1));
    m_level = static_cast<uint8_t>(proposal);
    return proposal;
}

int StrokeFilter::turn_term() const {
    int64_t weight = 0, first = 0, second = 0;
    for (int k = 0; k < kLength; ++k) {
        const int64_t w = static_cast<int16_t>(m_step[k]);
        const int64_t d = m_turn[k];  // NOLINT(bugprone-signed-char-misuse): a turn is a signed step, not a character
        weight += w;
        first += w * d;
        second += w * d * d;
    }
    // A resting pen has steps of 0 only; dividing by kLength then avoids a division by zero and
    // leaves mean and spread at 0.
    const int64_t divisor = weight != 0 ? weight : kLength;
    const int64_t mean = first / divisor;
    const int64_t spread = second / divisor - mean * mean;
    // Integer square root of the spread by Newton's method: for 100 it runs 50, 26, 14, 10. Turns
    // reach at most 128 in size, so a start at 128 is high enough.
    int64_t s = std::min<int64_t>(spread >> 1, 128);
    while (s > 0 && s * s > spread) {
        const int64_t next = (s + spread / s) >> 1;
        if (next == s)
            break;
        s = next;
    }
    const int64_t last = std::abs(m_turn[kLength - 1] - mean);
    // A straight run of equal steps gives 3. Seven turns of 0 and a last one of 40 give mean 5,
    // root 13 and last 35, so 5 here and 7 after the addition below.
    int64_t r = (s + last - std::abs(mean)) / 16 + 3;
    s = std::clamp<int64_t>(s, 1, 16);
    if (last > s)
        r += last / s;
    return static_cast<int>(std::clamp<int64_t>(r, -8, 8));
}

uint16_t StrokeFilter::apply(Mode mode, int strength, uint16_t p, const History& smoothed, const History& raw) const {
    if (mode == kSmoothed || mode == kRaw) {
        const History& history = mode == kSmoothed ? smoothed : raw;
        const int n = std::min(strength, m_count);
        if (n <= 0)
            return p;
        int sum = p;
        for (int k = m_count - n; k < m_count; ++k)
            sum += history[k];
        return static_cast<uint16_t>((sum + (n + 1) / 2) / (n + 1));
    }
    // Weights 1, 4, 1 centre the result on the previous sample: 100, 110 and a new 130 give 112.
    if (mode == kFast && m_count >= 2)
        return static_cast<uint16_t>((raw[m_count - 2] + 4 * raw[m_count - 1] + p + 3) / 6);
    return p;
}

StrokeFilter::Point StrokeFilter::apply(Mode mode, int strength, Point p) {
    if (mode == kFast)
        m_level = 3;
    return {apply(mode, strength, p.x, m_smooth_x, m_raw_x), apply(mode, strength, p.y, m_smooth_y, m_raw_y)};
}

void StrokeFilter::push(History& history, int count, uint16_t value) {
    if (count == kLength) {
        std::shift_left(history.begin(), history.end(), 1);
        history[kLength - 1] = value;
    } else {
        history[count] = value;
    }
}

StrokeFilter::Point StrokeFilter::smooth(Point raw) {
    record_step(raw);
    const int sx = (speed(raw.x, m_smooth_x[0], m_count) + speed(raw.x, m_raw_x[0], m_count)) >> 1;
    const int sy = (speed(raw.y, m_smooth_y[0], m_count) + speed(raw.y, m_raw_y[0], m_count)) >> 1;
    const int v = std::max(sx, sy);
    // Each axis gives 8 at rest and falls to 2 from a speed of 11 on. Speeds 4 and 0 give (6 + 8)
    // / 2 = 7.
    const int proposal = (std::max(2, 8 - (sx + 1) / 2) + std::max(2, 8 - (sy + 1) / 2)) >> 1;

    Mode mode = kNone;
    Point out = raw;
    if (m_count < kLength) {
        int strength = 0;
        // The first sample sets level 8 and each later one lowers it by at most 1, so kFast can
        // start at the sixth sample at the earliest.
        if (v >= 24 && m_level <= 4) {
            mode = kFast;
        } else {
            strength = rate_limited(proposal);
            mode = v >= 4 ? kRaw : kSmoothed;
        }
        if (mode == m_mode) {
            out = apply(mode, strength, raw);
        } else {
            // A change of mode is blended half and half so that the line does not jump. If the old
            // mode was kFast, this call also sets the level back to 3, after rate_limited() has
            // run.
            const Point before = apply(m_mode, strength, raw);
            const Point now = apply(mode, strength, raw);
            out = {static_cast<uint16_t>((before.x + now.x) >> 1), static_cast<uint16_t>((before.y + now.y) >> 1)};
        }
    } else {
        int strength = 0;
        if (v >= 32 && m_level <= 4) {
            mode = kFast;
            strength = 3;
        } else if (v >= 16) {
            strength = rate_limited(proposal);
            mode = kRaw;
        } else {
            strength = rate_limited(std::min(8, (proposal + turn_term()) >> 1));
            mode = strength + v >= 10 ? kRaw : kSmoothed;
        }
        out = apply(mode, strength, raw);
    }
    m_mode = mode;

    push(m_raw_x, m_count, raw.x);
    push(m_raw_y, m_count, raw.y);
    push(m_smooth_x, m_count, out.x);
    push(m_smooth_y, m_count, out.y);
    m_count = std::min(m_count + 1, kLength);
    return out;
}

}  // namespace tablet
