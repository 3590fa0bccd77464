#pragma once

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/i18n/XBreakIterator.hpp>
#include <com/sun/star/text/XText.hpp>

#include <array>
#include <optional>

#include "eseal/calc_host.h"
#include "uno_common.h"

/// The fonts that the spreadsheet draws a cell's text in: one for each script its letters belong to.
namespace eseal::office {

/// The colour that the office suite leaves to the display.
constexpr sal_Int32 kAutomaticColour = -1;

/// 0xRRGGBB as the seal writes it, 0xBBGGRR; the automatic colour as 0.
int32_t seal_colour(sal_Int32 colour);

/// A font property of a block of cells: nothing when the block mixes values.
template <typename T>
std::optional<T> uniform(const Reference<css::beans::XPropertySet>& block, const char* name) {
    T value{};
    const css::uno::Any any = block->getPropertyValue(ustr(name));
    if (!any.hasValue() || !(any >>= value))
        return std::nullopt;
    return value;
}

/// The scripts that the spreadsheet draws text in, each with a font of its own, in the order the seal lists them.
enum Script : size_t { kWestern, kAsian, kComplex, kScripts };
using ScriptFonts = std::array<ScriptFont, kScripts>;
using Scripts = std::array<bool, kScripts>;

ScriptFonts script_fonts(const Reference<css::beans::XPropertySet>& formats);

/// The scripts whose letters a text holds. Digits, blanks and signs belong to none: they are drawn in the script of
/// the letters around them.
Scripts scripts_of(const rtl::OUString& text, const Reference<css::i18n::XBreakIterator>& breaks);

/// A text without letters is drawn in the Western script.
Scripts or_western(Scripts scripts);

/// The font of the first script that the text is drawn in, and those of the others after it.
void choose_fonts(CellFont& font, const ScriptFonts& fonts, const Scripts& scripts);

/// The font of a cell's text that carries formats of its own: a value that its portions mix is nothing. A portion
/// that shows no character changes nothing; one without letters counts as drawn in the first script of the text.
/// `drawn` gets the colour the text is drawn in as the suite states it, the automatic colour apart from black.
CellFont text_font(const Reference<css::text::XText>& text, CellFont font, const ScriptFonts& cell_fonts,
                   const Scripts& scripts, const Reference<css::i18n::XBreakIterator>& breaks,
                   std::optional<sal_Int32>& drawn);

}  // namespace eseal::office
