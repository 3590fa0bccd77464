/*
 * Works out the fonts and the colour that a cell's text is drawn in. scripts_of finds the scripts
 * its letters belong to, or_western sees to it that there is at least one, script_fonts reads a
 * font for each script from a property set, and choose_fonts lays those into a CellFont. text_font
 * does this for a text with formats of its own, merging the fonts of its portions over those of
 * the cell. One script index runs through all the arrays, so their order must match the Script
 * enum.
 */
#include "uno_calc_fonts.h"

#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/i18n/ScriptType.hpp>
#include <com/sun/star/text/XTextRange.hpp>

#include <algorithm>

namespace eseal::office {

using namespace css::uno;
using css::beans::XPropertySet;
using rtl::OUString;

int32_t seal_colour(sal_Int32 colour) {
    // Without this case -1 would be masked to 0xFFFFFF and come out as white. Black gives 0 as
    // well, so the result no longer tells the two apart.
    if (colour == kAutomaticColour)
        return 0;
    // The mask drops the top byte, which the shift by 16 would otherwise carry into the green.
    // 0x112233 becomes 0x330000 | 0x2200 | 0x11 = 0x332211.
    const auto rgb = static_cast<uint32_t>(colour) & 0xFFFFFFU;
    return static_cast<int32_t>(((rgb & 0xFFU) << 16) | (rgb & 0xFF00U) | (rgb >> 16));
}

namespace {

constexpr const char* kFontName[kScripts] = {"CharFontName", "CharFontNameAsian", "CharFontNameComplex"};
constexpr const char* kFontSize[kScripts] = {"CharHeight", "CharHeightAsian", "CharHeightComplex"};

}  // namespace

ScriptFonts script_fonts(const Reference<XPropertySet>& formats) {
    ScriptFonts fonts;
    for (size_t s = 0; s < kScripts; ++s) {
        const auto name = uniform<OUString>(formats, kFontName[s]);
        fonts[s] = {name ? std::optional(utf8(*name)) : std::nullopt, uniform<float>(formats, kFontSize[s])};
    }
    return fonts;
}

Scripts scripts_of(const OUString& text, const Reference<css::i18n::XBreakIterator>& breaks) {
    Scripts found{};
    const bool plain =
        std::all_of(text.getStr(), text.getStr() + text.getLength(), [](sal_Unicode c) { return c < 0x80; });
    // Plain ASCII needs no break iterator. Where there is none, only the letters A to Z count, so
    // a text wholly in another script finds nothing here.
    if (plain || !breaks.is()) {
        // Setting bit 0x20 folds capitals onto small letters: 'A', 0x41, becomes 0x61.
        found[kWestern] = std::any_of(text.getStr(), text.getStr() + text.getLength(),
                                      [](sal_Unicode c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; });
        return found;
    }
    for (sal_Int32 i = 0; i < text.getLength(); ++i) {
        switch (breaks->getScriptType(text, i)) {
            case css::i18n::ScriptType::LATIN: found[kWestern] = true; break;
            case css::i18n::ScriptType::ASIAN: found[kAsian] = true; break;
            case css::i18n::ScriptType::COMPLEX: found[kComplex] = true; break;
            default: break;
        }
    }
    return found;
}

Scripts or_western(Scripts scripts) {
    if (std::none_of(scripts.begin(), scripts.end(), [](bool on) { return on; }))
        scripts[kWestern] = true;
    return scripts;
}

// With Asian and complex set, the Asian font becomes the name and size, and the complex one the
// sole entry of other_scripts. With no script set, name and size stay as they came.
void choose_fonts(CellFont& font, const ScriptFonts& fonts, const Scripts& scripts) {
    bool first = true;
    font.other_scripts.clear();
    for (size_t s = 0; s < kScripts; ++s) {
        if (!scripts[s])
            continue;
        if (first) {
            font.name = fonts[s].name;
            font.size = fonts[s].size;
            first = false;
        } else {
            font.other_scripts.push_back(fonts[s]);
        }
    }
}

CellFont text_font(const Reference<css::text::XText>& text, CellFont font, const ScriptFonts& cell_fonts,
                   const Scripts& scripts, const Reference<css::i18n::XBreakIterator>& breaks,
                   std::optional<sal_Int32>& drawn) {
    // A value once mixed stays nothing: the sizes 10, 12, 10 leave 10, then nothing, then nothing.
    const auto merge = [](bool first, auto& kept, const auto& value) {
        if (first)
            kept = value;
        else if (kept != value)
            kept.reset();
    };
    size_t primary = 0;
    while (primary < kScripts && !scripts[primary])
        ++primary;
    ScriptFonts fonts = cell_fonts;
    Scripts seen{};
    bool first = true;
    const Reference<css::container::XEnumeration> paragraphs =
        Reference<css::container::XEnumerationAccess>(text, UNO_QUERY_THROW)->createEnumeration();
    while (paragraphs->hasMoreElements()) {
        const Reference<css::container::XEnumeration> portions =
            Reference<css::container::XEnumerationAccess>(paragraphs->nextElement(), UNO_QUERY_THROW)
                ->createEnumeration();
        while (portions->hasMoreElements()) {
            const Reference<css::text::XTextRange> portion(portions->nextElement(), UNO_QUERY_THROW);
            const OUString shown = portion->getString();
            if (shown.isEmpty())
                continue;
            const Reference<XPropertySet> properties(portion, UNO_QUERY_THROW);
            const auto colour = uniform<sal_Int32>(properties, "CharColor");
            merge(first, font.colour, colour ? std::optional(seal_colour(*colour)) : std::nullopt);
            merge(first, drawn, colour);
            first = false;
            Scripts own = scripts_of(shown, breaks);
            if (std::none_of(own.begin(), own.end(), [](bool on) { return on; }) && primary < kScripts)
                own[primary] = true;
            const ScriptFonts portion_fonts = script_fonts(properties);
            for (size_t s = 0; s < kScripts; ++s) {
                if (!own[s] || !scripts[s])
                    continue;
                // `seen` is kept for each script, unlike `first`: the first portion in a script
                // replaces the cell's font even when earlier portions were in another one. A
                // script that no portion reaches keeps the cell's font.
                merge(!seen[s], fonts[s].name, portion_fonts[s].name);
                merge(!seen[s], fonts[s].size, portion_fonts[s].size);
                seen[s] = true;
            }
        }
    }
    choose_fonts(font, fonts, scripts);
    return font;
}

}  // namespace eseal::office
