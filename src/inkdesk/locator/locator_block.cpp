#include "locator_block.h"

#include <cmath>
#include <limits>
#include <utility>

namespace locator {
namespace {

// Distances, in font sizes.
constexpr double kLineSpace = 1.5;
constexpr double kIntraLineSpace = 0.5;
constexpr double kColumnSpace = 0.3;
constexpr double kMarginSpace = 1.0;
constexpr double kWordSpacing = 1.5;
constexpr double kMaxWordOverlap = 0.2;
constexpr double kDuplicateAlong = 0.1;
constexpr double kDuplicateAcross = 0.2;
constexpr double kWordGap = 0.03;
constexpr double kMaxLetterGap = 0.4;

// How far a word's font size may differ, as a share of the block's.
constexpr double kSameSize = 0.05;
constexpr double kSizeInMargin = 0.2;
constexpr double kSizeWithinLine = 0.6;

/// More words than this beside a block are a column of their own.
constexpr size_t kMaxMarginWords = 3;

constexpr Interval kEverywhere{std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max()};

bool holds(const Interval& range, double value) {
    return range.low <= value && value <= range.high;
}

bool coincide(const Interval& a, const Interval& b, double tolerance) {
    return std::abs(a.low - b.low) < tolerance && std::abs(a.high - b.high) < tolerance;
}

bool is_duplicate(const LocatorWord& word, const LocatorWord& other) {
    return coincide(word.along, other.along, kDuplicateAlong * word.font_size) &&
           coincide(word.across, other.across, kDuplicateAcross * word.font_size) && word.text == other.text;
}

double gap_between(const LocatorWord& word, const LocatorWord& next) {
    return next.along.low - word.along.high;
}

/// The least gap that separates words. A line of single letters is taken to be spaced out.
double word_gap(const LocatorLine& line) {
    const double size = line.front().font_size;
    if (line.size() < 2 || std::ranges::any_of(line, [](const LocatorWord& word) { return word.text.size() > 1; }))
        return kWordGap * size;
    double least = gap_between(line[0], line[1]);
    for (size_t i = 2; i < line.size(); ++i)
        least = std::min(least, gap_between(line[i - 1], line[i]));
    return least <= 0 ? kWordGap * size : std::min(1.3 * least, kMaxLetterGap * size);
}

/// Joins the pieces of words that were broken only by their spacing.
LocatorLine coalesced(LocatorLine line) {
    const double gap = word_gap(line);
    const double size_tolerance = kSameSize * line.front().font_size;
    const auto continues = [&](const LocatorWord& word, const LocatorWord& next) {
        return gap_between(word, next) < gap && word.font == next.font &&
               std::abs(word.font_size - next.font_size) < size_tolerance && next.content_start == word.content_end;
    };
    LocatorLine words;
    for (LocatorWord& word : line) {
        if (!words.empty() && continues(words.back(), word))
            words.back().append(word);
        else
            words.push_back(std::move(word));
    }
    return words;
}

}  // namespace

LocatorBlock::LocatorBlock(LocatorWordPool& page) {
    LocatorWord first = page.take_first();
    m_font_size = first.font_size;
    m_along = first.along;
    m_bases = {first.base, first.base};
    add(std::move(first));

    for (bool grown = true; grown;) {
        grown = absorb_lines(page);
        grown |= absorb_within_lines(page);
        if (!grown) {
            grown = absorb_margin(page, Side::kBefore);
            grown |= absorb_margin(page, Side::kAfter);
        }
    }
}

void LocatorBlock::add(LocatorWord word) {
    m_along.include(word.along);
    m_words.add(std::move(word));
}

bool LocatorBlock::has_size_within(const LocatorWord& word, double share) const {
    return std::abs(word.font_size - m_font_size) < share * m_font_size;
}

/// Moves the words that belong from the page into the block, and gives their baselines.
template <typename Belongs>
std::vector<double> LocatorBlock::absorb(LocatorWordPool& page, const Interval& bases, Belongs belongs) {
    std::vector<double> joined;
    page.visit_slots(bases, [&](LocatorWordPool::Slot& slot) {
        for (LocatorWord& word : std::exchange(slot, {})) {
            if (holds(bases, word.base) && belongs(word)) {
                joined.push_back(word.base);
                add(std::move(word));
            } else {
                slot.push_back(std::move(word));
            }
        }
    });
    return joined;
}

bool LocatorBlock::absorb_lines(LocatorWordPool& page) {
    const auto is_next_line = [this](const LocatorWord& word) {
        return !holds(m_bases, word.base) && word.along.overlaps(m_along) && has_size_within(word, kSameSize);
    };
    const double reach = kLineSpace * m_font_size;
    const auto above = absorb(page, {m_bases.low - reach, m_bases.low}, is_next_line);
    const auto below = absorb(page, {m_bases.high, m_bases.high + reach}, is_next_line);
    if (!above.empty())
        m_bases.low = std::ranges::min(above);
    if (!below.empty())
        m_bases.high = std::ranges::max(below);
    return !above.empty() || !below.empty();
}

bool LocatorBlock::absorb_within_lines(LocatorWordPool& page) {
    const auto touches = [this](const LocatorWord& word) {
        return word.along.overlaps(m_along.widened(kColumnSpace * m_font_size)) &&
               has_size_within(word, kSizeWithinLine);
    };
    return !absorb(page, m_bases.widened(kIntraLineSpace * m_font_size), touches).empty();
}

/// Takes in a few words that stand just beside the block, such as the numbers of a list.
bool LocatorBlock::absorb_margin(LocatorWordPool& page, Side side) {
    const Interval bases = m_bases.widened(kIntraLineSpace * m_font_size);
    const auto stands_beside = [&](const LocatorWord& word) {
        const double gap = side == Side::kBefore ? m_along.low - word.along.high : word.along.low - m_along.high;
        return gap >= 0 && gap < kMarginSpace * m_font_size && holds(bases, word.base) &&
               has_size_within(word, kSizeInMargin);
    };
    std::vector<const LocatorWord*> one_per_slot;
    page.visit_slots(bases, [&](const LocatorWordPool::Slot& slot) {
        if (const auto word = std::ranges::find_if(slot, stands_beside); word != slot.end())
            one_per_slot.push_back(&*word);
    });
    if (one_per_slot.empty() || one_per_slot.size() > kMaxMarginWords)
        return false;
    for (const LocatorWord* word : one_per_slot) {
        m_bases.include({word->base, word->base});
        add(page.take(word));
    }
    return true;
}

std::vector<LocatorLine> LocatorBlock::take_lines() {
    discard_duplicates();
    std::vector<LocatorLine> lines;
    while (!m_words.empty())
        lines.push_back(coalesced(take_line()));
    return lines;
}

/// Fake bold and drop shadows print a word again in nearly the same place.
void LocatorBlock::discard_duplicates() {
    LocatorWordPool kept;
    const auto is_kept_already = [&kept](const LocatorWord& word) {
        bool found = false;
        kept.visit_slots({word.base - kDuplicateAcross * word.font_size, word.base}, [&](const auto& slot) {
            found = found || std::ranges::any_of(slot, [&](const auto& other) { return is_duplicate(other, word); });
        });
        return found;
    };
    m_words.visit_slots(kEverywhere, [&](LocatorWordPool::Slot& slot) {
        for (LocatorWord& word : slot)
            if (!is_kept_already(word))
                kept.add(std::move(word));
    });
    m_words = std::move(kept);
}

LocatorLine LocatorBlock::take_line() {
    LocatorLine line;
    line.push_back(m_words.take_first());
    const double size = line.front().font_size;
    const Interval bases = Interval{line.front().base, line.front().base}.widened(kIntraLineSpace * size);
    while (true) {
        const LocatorWord* next = nullptr;
        m_words.visit_slots(bases, [&](const LocatorWordPool::Slot& slot) {
            const auto word = std::ranges::find_if(slot, [&](const LocatorWord& w) { return holds(bases, w.base); });
            if (word != slot.end() && (!next || word->along.low < next->along.low))
                next = &*word;
        });
        if (!next)
            return line;
        const double gap = gap_between(line.back(), *next);
        if (gap < -kMaxWordOverlap * size || gap >= kWordSpacing * size)
            return line;
        line.push_back(m_words.take(next));
    }
}

}  // namespace locator
