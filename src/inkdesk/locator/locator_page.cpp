#include "locator_page.h"

#include <cmath>
#include <utility>

#include "locator_block.h"

namespace locator {
namespace {

/// Pictures are sometimes drawn with very many glyphs smaller than this many points.
constexpr double kTinySize = 3;
constexpr int kMaxTinyGlyphs = 50000;

// Within a word, in font sizes.
constexpr double kMinGlyphGap = -0.2;
constexpr double kMaxGlyphGap = 0.1;
constexpr double kOverprintAlong = 0.1;
constexpr double kOverprintAcross = 0.2;

constexpr double kMaxBaselineShift = 0.5;

}  // namespace

void LocatorPage::add_glyph(Glyph glyph, const LocatorFontInfo& font) {
    const int bytes = glyph.bytes;
    if (std::isfinite(font.size * (font.ascent - font.descent)) && admits(glyph)) {
        if (!continues_word(glyph, font))
            end_word();
        if (!glyph.text.empty())
            add_characters(std::move(glyph), font);
    }
    skip_content(bytes);
}

bool LocatorPage::admits(const Glyph& glyph) {
    const bool on_page = glyph.x + glyph.dx >= 0 && glyph.x <= m_width && glyph.y + glyph.dy >= 0 &&
                         glyph.y <= m_height && glyph.dx <= m_width && glyph.dy <= m_height;
    const bool tiny = std::abs(glyph.dx) < kTinySize && std::abs(glyph.dy) < kTinySize;
    return on_page && (!tiny || ++m_tiny_glyphs <= kMaxTinyGlyphs);
}

bool LocatorPage::continues_word(const Glyph& glyph, const LocatorFontInfo& font) {
    if (!m_word) {
        m_last_glyph_overlapped = false;
        return false;
    }
    const double size = m_word->font_size;
    const double start = m_word->direction.along(glyph.x, glyph.y);
    const double shift = std::abs(m_word->direction.across(glyph.x, glyph.y) - m_word->base);
    const double gap = start - m_word->along.high;

    // A glyph that is printed over its predecessor becomes a word of its own, which can be discarded later.
    const bool overlaps =
        std::abs(start - m_word->last_edge) < kOverprintAlong * size && shift < kOverprintAcross * size;
    const bool follows_overlap = std::exchange(m_last_glyph_overlapped, overlaps);
    return !overlaps && !follows_overlap && gap >= kMinGlyphGap * size && gap <= kMaxGlyphGap * size &&
           shift <= kMaxBaselineShift && font.identity == m_word->font && font.size == size;
}

void LocatorPage::add_characters(Glyph glyph, const LocatorFontInfo& font) {
    if ((m_word ? m_word->direction : glyph.direction).along(glyph.dx, glyph.dy) < 0) {
        end_word();
        glyph.x += std::exchange(glyph.dx, -glyph.dx);
        glyph.y += std::exchange(glyph.dy, -glyph.dy);
    }
    if (!m_word)
        begin_word(glyph, font);

    const double advance = m_word->direction.along(glyph.dx, glyph.dy);
    m_word->along.high = m_word->direction.along(glyph.x, glyph.y) + advance;
    m_word->last_edge = m_word->along.high - advance / static_cast<double>(glyph.text.size());
    m_word->text += glyph.text;
    m_word->char_left.resize(m_word->text.size(), glyph.x);
    m_word->content_end = m_content_position + glyph.bytes;
}

void LocatorPage::begin_word(const Glyph& glyph, const LocatorFontInfo& font) {
    LocatorWord& word = m_word.emplace();
    word.direction = glyph.direction;
    word.font = font.identity;
    word.font_size = font.size;
    word.content_start = m_content_position;
    word.along.low = word.direction.along(glyph.x, glyph.y);
    word.base = word.direction.across(glyph.x, glyph.y);

    const double up = word.direction.upwards() * font.size;
    const double head = word.base + up * (font.vertical ? 0 : font.ascent);
    const double foot = word.base + up * (font.vertical ? -1 : font.descent);
    word.across =
        head == foot ? Interval{word.base, word.base + 1} : Interval{std::min(head, foot), std::max(head, foot)};
}

void LocatorPage::end_word() {
    if (auto word = std::exchange(m_word, std::nullopt))
        m_pools[word->direction.rot].add(std::move(*word));
}

EncodedPage LocatorPage::take_text(const Encoder& encode) {
    end_word();
    EncodedPage page;
    const auto write = [&](const LocatorWord& word) {
        for (size_t i = 0; i < word.text.size(); ++i) {
            const std::string bytes = encode(word.text[i]);
            page.bytes += bytes;
            for (size_t byte = 0; byte < bytes.size(); ++byte)
                page.places.push_back({word.char_left[i], m_height - word.lower_edge(), word.font_size, byte == 0});
        }
    };
    for (LocatorWordPool& pool : m_pools)
        while (!pool.empty())
            for (const LocatorLine& line : LocatorBlock(pool).take_lines())
                std::ranges::for_each(line, write);
    return page;
}

}  // namespace locator
