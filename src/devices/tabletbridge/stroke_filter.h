#pragma once

#include <array>
#include <cstdint>

namespace tablet {

/// The direction of a step in 1/256 of a turn: 0 is +x, 64 is +y (down), 128 is -x, 192 is -y. A zero step gives 0.
uint8_t direction_code(int dx, int dy);

/// Smooths the contact samples of a stroke, more strongly the slower and straighter the pen moves. Integer arithmetic
/// over fixed histories of the last eight samples, so that it can run on the reader thread without allocating.
class StrokeFilter {
public:
    struct Point {
        uint16_t x;
        uint16_t y;
    };

    /// A stroke begins: the first sample after this passes unchanged.
    void reset() { *this = StrokeFilter(); }

    Point smooth(Point raw);

private:
    static constexpr int kLength = 8;
    static constexpr uint8_t kUnset = 255;

    enum Mode : int16_t { kNone = 0, kSmoothed = 1, kRaw = 2, kFast = 3 };

    using History = std::array<uint16_t, kLength>;

    void record_step(Point raw);
    /// Limits the change of the level to one step, once a level is set; the result becomes the level.
    int rate_limited(int proposal);
    int turn_term() const;
    Point apply(Mode mode, int strength, Point p);
    uint16_t apply(Mode mode, int strength, uint16_t p, const History& smoothed, const History& raw) const;
    static void push(History& history, int count, uint16_t value);

    int m_count = 0;
    History m_raw_x{}, m_raw_y{}, m_smooth_x{}, m_smooth_y{};
    std::array<uint8_t, kLength> m_direction{};
    std::array<int8_t, kLength> m_turn{};
    std::array<uint16_t, kLength> m_step{};
    uint8_t m_level = kUnset;
    Mode m_mode = kNone;
};

}  // namespace tablet
