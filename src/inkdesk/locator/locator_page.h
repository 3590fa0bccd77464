#pragma once

#include <array>
#include <functional>
#include <optional>

#include "keyword_search.h"
#include "locator_word.h"

namespace locator {

/// The font that glyphs are drawn in, as it appears on the shown page.
struct LocatorFontInfo {
    const void* identity = nullptr;
    double size = 0;
    /// In font sizes.
    double ascent = 0.95;
    double descent = -0.35;
    bool vertical = false;
};

/// In points from the top left corner of the shown page, y downwards.
struct Glyph {
    double x, y;
    double dx, dy;
    Direction direction;
    std::u32string text;
    /// Its length in the page's content.
    int bytes;
};

/// Collects the glyphs of one page into words, and puts them in reading order.
class LocatorPage {
public:
    /// The bytes of a character; none when it has no code.
    using Encoder = std::function<std::string(char32_t)>;

    LocatorPage(double width, double height) : m_width(width), m_height(height) {}

    void add_glyph(Glyph glyph, const LocatorFontInfo& font);
    void skip_content(int bytes) { m_content_position += bytes; }

    /// Leaves the page empty.
    EncodedPage take_text(const Encoder& encode);

private:
    bool admits(const Glyph& glyph);
    bool continues_word(const Glyph& glyph, const LocatorFontInfo& font);
    void add_characters(Glyph glyph, const LocatorFontInfo& font);
    void begin_word(const Glyph& glyph, const LocatorFontInfo& font);
    void end_word();

    double m_width;
    double m_height;
    std::optional<LocatorWord> m_word;
    std::array<LocatorWordPool, Direction::kCount> m_pools;
    int64_t m_content_position = 0;
    int m_tiny_glyphs = 0;
    bool m_last_glyph_overlapped = false;
};

}  // namespace locator
