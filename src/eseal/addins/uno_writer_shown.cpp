#include "uno_writer_shown.h"

#include <cmath>
#include <com/sun/star/beans/XPropertySet.hpp>

#include "uno_common.h"

namespace eseal::office {

using namespace css::uno;
using rtl::OUString;

namespace {

/// 0xBBGGRR, from the suite's 0xRRGGBB with -1 for automatic.
int32_t bgr(sal_Int32 rgb) {
    if (rgb < 0)
        return kAutomaticColour;
    const auto value = static_cast<uint32_t>(rgb);
    return static_cast<int32_t>(((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF));
}

/// The scripts that the suite sizes apart.
bool is_asian(sal_uInt32 code) {
    return (code >= 0x2E80 && code <= 0x9FFF) || (code >= 0xAC00 && code <= 0xD7AF) ||
           (code >= 0xF900 && code <= 0xFAFF) || (code >= 0xFE30 && code <= 0xFE4F) ||
           (code >= 0xFF00 && code <= 0xFFEF) || (code >= 0x20000 && code <= 0x3FFFF);
}

float half_points(float size) {
    return static_cast<float>(std::round(size * 2.0F) / 2.0);
}

/// Characters at least this transparent, in percent, or squeezed to less than this part of their width or (raised or
/// lowered) of their height, cannot be read.
constexpr sal_Int16 kMostTransparence = 90;
constexpr sal_Int16 kLeastWidthScale = 20;
/// The suite's automatic colour.
constexpr sal_Int32 kSuiteAutomatic = -1;

template <typename T>
T read(const Formats& formats, const char* name, T fallback = T()) {
    T value = fallback;
    return (formats(name) >>= value) ? value : fallback;
}

/// The background of the table cell that holds characters, -1 where they stand in none or it has none.
sal_Int32 cell_background(const Formats& formats) {
    const auto cell = read<Reference<XInterface>>(formats, "Cell");
    if (!cell.is() || property<bool>(cell, "BackTransparent", true))
        return -1;
    return property<sal_Int32>(cell, "BackColor", -1);
}

/// Whether characters formatted so are drawn but cannot be read: (nearly) transparent, squeezed to a sliver, or in the
/// colour of their highlight, of their background, or else of their paragraph's or their table cell's background.
bool unreadable(const Formats& formats, sal_Int32 colour) {
    if (read<sal_Int16>(formats, "CharScaleWidth", 100) < kLeastWidthScale ||
        read<sal_Int8>(formats, "CharEscapementHeight", 100) < kLeastWidthScale)
        return true;
    // The automatic colour reads as wholly transparent, yet is drawn to stand out from what lies under it.
    if (colour == kSuiteAutomatic)
        return false;
    if (read<sal_Int16>(formats, "CharTransparence") >= kMostTransparence)
        return true;
    sal_Int32 under = -1;
    for (const char* background : {"CharHighlight", "CharBackColor", "ParaBackColor"})
        if (under < 0)
            under = read<sal_Int32>(formats, background, -1);
    return lost_on(colour & 0xFFFFFF, under < 0 ? cell_background(formats) : under);
}

}  // namespace

Formats formats_of(const Reference<XInterface>& object) {
    return [object](const char* name) -> Any {
        try {
            Reference<css::beans::XPropertySet> set(object, UNO_QUERY);
            return set.is() ? set->getPropertyValue(OUString::createFromAscii(name)) : Any();
        } catch (const Exception&) {
            return {};
        }
    };
}

void append_characters(const OUString& text, const Reference<XInterface>& formats, TextChars& out, bool hidden) {
    append_characters(text, formats_of(formats), out, hidden);
}

void append_characters(const OUString& text, const Formats& formats, TextChars& out, bool hidden) {
    const sal_Int32 rgb = read<sal_Int32>(formats, "CharColor", -1);
    const int32_t colour = bgr(rgb);
    const float western = half_points(read<float>(formats, "CharHeight"));
    const float asian = half_points(read<float>(formats, "CharHeightAsian"));
    hidden = hidden || read<bool>(formats, "CharHidden") || unreadable(formats, rgb);
    for (sal_Int32 i = 0; i < text.getLength();) {
        const sal_uInt32 code = text.iterateCodePoints(&i);
        const OUString one(&code, 1);
        out.push_back({utf8(one), colour, is_asian(code) ? asian : western, hidden});
    }
}

/// Whether a section, or one that holds it, is not shown: hidden, or hidden while its condition holds. A section that
/// shows always, such as the one that protects the document, is no matter.
bool section_hidden(Reference<css::text::XTextSection> section) {
    for (; section.is(); section = section->getParentSection()) {
        if (property<bool>(section, "IsVisible", true))
            continue;
        // Where the suite cannot weigh a condition, a section marked hidden counts as hidden whatever it says.
        if (utf8(property<OUString>(section, "Condition")).empty() ||
            !property<bool>(section, "IsCurrentlyVisible", false))
            return true;
    }
    return false;
}

/// Whether the text at a place is not shown: formatted hidden, or in a hidden section.
bool hidden_at(const Reference<XInterface>& place) {
    return property<bool>(place, "CharHidden") ||
           section_hidden(property<Reference<css::text::XTextSection>>(place, "TextSection"));
}

}  // namespace eseal::office
