#pragma once

#include <OutputDev.h>

#include <memory>
#include <set>

#include "locator_page.h"

class GfxFont;

namespace locator {

/// Receives the glyphs of each page that poppler displays, and shows the page's text to a search.
class TextOutputDev final : public OutputDev {
public:
    explicit TextOutputDev(KeywordSearch& search) : m_search(search) {}

    bool upsideDown() override { return true; }
    bool useDrawChar() override { return true; }
    bool interpretType3Chars() override { return false; }
    bool needNonText() override { return false; }
    bool needCharCount() override { return true; }

    void startPage(int number, GfxState* state, XRef* xref) override;
    void endPage() override;
    void restoreState(GfxState* state) override { updateFont(state); }
    void updateFont(GfxState* state) override;
    void drawChar(GfxState* state, double x, double y, double dx, double dy, double origin_x, double origin_y,
                  CharCode code, int bytes, const Unicode* text, int text_length) override;
    void incCharCount(int bytes) override { m_page.skip_content(bytes); }
    void beginActualText(GfxState* state, const GooString* text) override;
    void endActualText(GfxState* state) override;

private:
    /// Glyphs with the text that they stand for, in user space.
    struct Run {
        std::u32string text;
        double x = 0, y = 0;
        double dx = 0, dy = 0;
        int bytes = 0;
    };

    void add_glyph(const GfxState& state, Run run, CharCode code);

    KeywordSearch& m_search;
    int m_page_number = 0;
    LocatorPage m_page{0, 0};
    LocatorFontInfo m_font;
    /// Fonts are told apart by address, so they are kept until the page ends.
    std::set<std::shared_ptr<GfxFont>> m_fonts;
    /// Set while the content names a text that replaces its glyphs.
    std::optional<Run> m_replacement;
};

}  // namespace locator
