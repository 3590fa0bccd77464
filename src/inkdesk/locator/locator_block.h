#pragma once

#include "locator_word.h"

namespace locator {

using LocatorLine = std::vector<LocatorWord>;

/// Words that belong together as a paragraph or a column does.
class LocatorBlock {
public:
    /// Takes the first word of the page's pool, which must not be empty, and all that hangs together with it.
    explicit LocatorBlock(LocatorWordPool& page);

    /// Its lines in reading order, without the words that are printed twice. Leaves the block empty.
    std::vector<LocatorLine> take_lines();

private:
    enum class Side { kBefore, kAfter };

    void add(LocatorWord word);
    template <typename Belongs>
    std::vector<double> absorb(LocatorWordPool& page, const Interval& bases, Belongs belongs);
    bool absorb_lines(LocatorWordPool& page);
    bool absorb_within_lines(LocatorWordPool& page);
    bool absorb_margin(LocatorWordPool& page, Side side);
    bool has_size_within(const LocatorWord& word, double share) const;

    void discard_duplicates();
    LocatorLine take_line();

    LocatorWordPool m_words;
    double m_font_size = 0;
    Interval m_along;
    Interval m_bases;
};

}  // namespace locator
