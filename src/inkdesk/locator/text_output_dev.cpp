/*
 * Turns poppler's drawing callbacks into positioned glyphs and passes the finished page to the
 * search. `updateFont` records the font that `add_glyph` attaches to the glyphs after it. Between
 * `beginActualText` and `endActualText` the drawn glyphs lend only their place and byte count to
 * one run, whose text is the replacement. `endPage` hands the collected text over, or skips the
 * search when there is no encoding table.
 */
#include "text_output_dev.h"

#include <GfxFont.h>
#include <GfxState.h>
#include <UTF.h>
#include <UnicodeMap.h>

#include <cmath>
#include <utility>

#include "text_encoding.h"

namespace locator {
namespace {

bool is_type3(const GfxFont* font) {
    return font && font->getType() == fontType3;
}

/// A Type 3 font has no size of its own. It is guessed from the width of an "m", of any letter, or of any glyph.
double type3_scale(const Gfx8BitFont& font) {
    double m = 0;
    double letter = 0;
    double any = 0;
    // Counting down lets the lowest code win, as each match overwrites the one before it.
    for (int code = 255; code >= 0; --code) {
        const double width = font.getWidth(static_cast<unsigned char>(code));
        if (width <= 0)
            continue;
        const std::string_view name = font.getCharName(code) ? font.getCharName(code) : "";
        if (name == "m")
            m = width;
        if (name.size() == 1 && ((name >= "A" && name <= "Z") || (name >= "a" && name <= "z")))
            letter = width;
        any = width;
    }
    // An "m" 0.9 wide gives 0.9 / 0.6 = 1.5; a font matrix twice as tall as wide doubles that to
    // 3. With no usable width the scale starts from 1.
    const double scale = m > 0 ? m / 0.6 : letter > 0 ? letter / 0.5 : any > 0 ? any / 0.5 : 1;
    const double* matrix = font.getFontMatrix();
    return matrix[0] != 0 ? scale * std::abs(matrix[3] / matrix[0]) : scale;
}

Direction text_direction(const GfxState& state) {
    std::array<double, 4> m{};
    state.getFontTransMat(&m[0], &m[1], &m[2], &m[3]);
    const GfxFont* font = state.getFont().get();
    if (is_type3(font)) {
        const double* f = font->getFontMatrix();
        // Type 3 glyphs are drawn through their font matrix too, and it may flip or turn them, so
        // it is multiplied in before the signs are read.
        m = {f[0] * m[0] + f[1] * m[2], f[0] * m[1] + f[1] * m[3], f[2] * m[0] + f[3] * m[2],
             f[2] * m[1] + f[3] * m[3]};
    }
    int rot = m[2] > 0 ? 1 : 3;
    // The larger diagonal decides between level and upright lines. With y downwards, ordinary
    // 12-point text has the matrix 12, 0, 0, -12: 144 > 0, so the turn is 0. The matrix 0, 12, 12,
    // 0 fails this test and keeps 1, text that runs down.
    if (std::abs(m[0] * m[3]) > std::abs(m[1] * m[2]))
        rot = m[0] > 0 || m[3] < 0 ? 0 : 2;
    // Vertical writing advances a quarter turn on from the glyphs' own direction; the remainder
    // below brings 4 back to 0.
    if (font && font->getWMode())
        ++rot;
    return {rot % Direction::kCount};
}

}  // namespace

void TextOutputDev::startPage(int number, GfxState* state, XRef*) {
    m_page_number = number;
    m_page = state ? LocatorPage(state->getPageWidth(), state->getPageHeight()) : LocatorPage(0, 0);
    m_font = {};
    m_fonts.clear();
    m_replacement.reset();
}

void TextOutputDev::endPage() {
    const UnicodeMap* encoding = text_encoding();
    if (!encoding)
        return;
    const auto encode = [encoding](char32_t character) {
        char bytes[8];
        return std::string(bytes, encoding->mapUnicode(character, bytes, sizeof bytes));
    };
    m_search.search_page(m_page_number, m_page.take_text(encode));
}

void TextOutputDev::updateFont(GfxState* state) {
    const std::shared_ptr<GfxFont>& font = state->getFont();
    m_font = {.identity = font.get(), .size = state->getTransformedFontSize()};
    if (!font)
        return;
    m_fonts.insert(font);
    m_font.ascent = font->getAscent();
    m_font.descent = font->getDescent();
    m_font.vertical = font->getWMode() != 0;
    if (is_type3(font.get()))
        m_font.size *= type3_scale(static_cast<const Gfx8BitFont&>(*font));
}

void TextOutputDev::drawChar(GfxState* state, double x, double y, double dx, double dy, double, double, CharCode code,
                             int bytes, const Unicode* text, int text_length) {
    if (!m_replacement) {
        add_glyph(*state, {std::u32string(text, text + text_length), x, y, dx, dy, bytes}, code);
        return;
    }
    // No bytes yet means that this is the first glyph, which fixes the start of the run. Later
    // ones stretch it: glyphs at x 100 and 105 with advances 5 and 6 give 105 + 6 - 100 = 11.
    if (m_replacement->bytes == 0) {
        m_replacement->x = x;
        m_replacement->y = y;
    }
    m_replacement->dx = x + dx - m_replacement->x;
    m_replacement->dy = y + dy - m_replacement->y;
    m_replacement->bytes += bytes;
}

void TextOutputDev::beginActualText(GfxState*, const GooString* text) {
    Unicode* characters = nullptr;
    const int length = TextStringToUCS4(text->toStr(), &characters);
    const std::unique_ptr<Unicode, decltype(&std::free)> owner(characters, std::free);
    m_replacement = Run{std::u32string(characters, characters + length)};
}

void TextOutputDev::endActualText(GfxState* state) {
    // The replacement is cleared whether or not it is used. A run without glyphs has no position
    // and is dropped. Code 0 keeps word spacing from being subtracted.
    if (auto run = std::exchange(m_replacement, std::nullopt); run && run->bytes > 0)
        add_glyph(*state, std::move(*run), 0);
}

void TextOutputDev::add_glyph(const GfxState& state, Run run, CharCode code) {
    // The advance includes the spacing that follows the glyph, which is not part of it.
    const double spacing = state.getCharSpace() + (code == ' ' ? state.getWordSpace() : 0);
    double spacing_x = 0;
    double spacing_y = 0;
    state.textTransformDelta(spacing * state.getHorizScaling(), 0, &spacing_x, &spacing_y);

    Glyph glyph{.direction = text_direction(state), .text = std::move(run.text), .bytes = run.bytes};
    state.transform(run.x, run.y, &glyph.x, &glyph.y);
    state.transformDelta(run.dx - spacing_x, run.dy - spacing_y, &glyph.dx, &glyph.dy);
    m_page.add_glyph(std::move(glyph), m_font);
}

}  // namespace locator
