#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace locator {

struct Interval {
    double low = 0;
    double high = 0;

    bool overlaps(const Interval& other) const { return low < other.high && high > other.low; }
    Interval widened(double margin) const { return {low - margin, high + margin}; }
    void include(const Interval& other) { *this = {std::min(low, other.low), std::max(high, other.high)}; }
};

/// One of the four ways in which text runs on the shown page, in quarter turns: right, down, left, up.
/// It splits a point (y downwards) into a part that grows along the text and a part across it, so that the rules for
/// words, lines and blocks are written once.
struct Direction {
    static constexpr int kCount = 4;
    int rot = 0;

    double along(double x, double y) const { return (rot % 2 == 0 ? x : y) * (rot < 2 ? 1 : -1); }
    double across(double x, double y) const { return rot % 2 == 0 ? y : x; }
    /// Which way `across` goes from the baseline to the top of the letters.
    double upwards() const { return rot == 0 || rot == 3 ? -1 : 1; }
};

/// Glyphs that follow each other closely in one font.
struct LocatorWord {
    Direction direction;
    Interval along;
    Interval across;
    double base = 0;
    const void* font = nullptr;
    double font_size = 0;

    std::u32string text;
    /// For each character, the x at which its glyph starts.
    std::vector<double> char_left;
    /// Where along the text the last character starts.
    double last_edge = 0;
    /// The bytes of the page's strings that it was made from.
    int64_t content_start = 0;
    int64_t content_end = 0;

    /// The greatest y of its box.
    double lower_edge() const;
    void append(const LocatorWord& next);
};

/// The words of one direction, in slots of four points of baseline. Each slot is ordered along the text.
class LocatorWordPool {
public:
    using Slot = std::vector<LocatorWord>;

    bool empty() const { return m_slots.empty(); }
    void add(LocatorWord word);

    /// The word that starts the next block or line. It is sought in several slots, so that it is not a superscript. The
    /// pool is not empty.
    LocatorWord take_first();

    /// Calls `visit` with each slot that can hold a baseline in the range. It may take words out of the slot.
    template <typename Visit>
    void visit_slots(const Interval& bases, Visit visit) {
        const int last = slot_of(bases.high);
        for (auto slot = m_slots.lower_bound(slot_of(bases.low)); slot != m_slots.end() && slot->first <= last;) {
            visit(slot->second);
            slot = slot->second.empty() ? m_slots.erase(slot) : std::next(slot);
        }
    }

    /// Removes a word that `visit_slots` has shown.
    LocatorWord take(const LocatorWord* word);

private:
    static int slot_of(double base);

    std::map<int, Slot> m_slots;
};

}  // namespace locator
