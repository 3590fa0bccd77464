#pragma once

#include "locator/text_locator.h"

namespace locator {

/// Where the character that a byte belongs to is printed.
struct BytePlace {
    double left;    ///< where its glyph starts
    double bottom;  ///< the lower edge of its word, above the bottom of the page
    double size;    ///< the font size of its word
    bool starts_character;
};

/// A page's characters in GBK, block by block and line by line, with no separators but the blanks that it draws.
struct EncodedPage {
    std::string bytes;
    std::vector<BytePlace> places;
};

/// Gathers the hits of a keyword over the pages that it is shown.
class KeywordSearch {
public:
    KeywordSearch(std::string_view keyword, bool forward, size_t wanted);

    void search_page(int number, const EncodedPage& page);

    bool done() const { return m_hits.size() >= m_wanted; }
    const TextPosResult& hits() const { return m_hits; }
    /// Whether an occurrence was passed over because it runs from one line into another.
    bool met_broken_occurrence() const { return m_met_broken; }

private:
    std::vector<size_t> occurrences(const EncodedPage& page) const;

    std::string m_keyword;
    bool m_forward;
    size_t m_wanted;
    TextPosResult m_hits;
    bool m_met_broken = false;
};

}  // namespace locator
