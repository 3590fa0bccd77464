// What the conditional formats over a range can make its cells show. The spreadsheet reports a cell's own format
// only, never the one a condition puts over it, so a seal signs the conditions themselves: where they apply, what
// they test and what they apply. A range without conditional formats signs nothing of them.

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/sheet/ConditionEntryType.hpp>
#include <com/sun/star/sheet/XColorScaleEntry.hpp>
#include <com/sun/star/sheet/XConditionEntry.hpp>
#include <com/sun/star/sheet/XConditionalFormat.hpp>
#include <com/sun/star/sheet/XConditionalFormats.hpp>
#include <com/sun/star/sheet/XDataBarEntry.hpp>
#include <com/sun/star/sheet/XIconSetEntry.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>

#include <algorithm>

#include "platform/text.h"
#include "uno_calc_host.h"

namespace eseal::office {

using namespace css::uno;
using css::beans::XPropertySet;
using css::table::CellRangeAddress;
using rtl::OUString;

namespace {

/// A text of the document, with its control characters as "?": nothing it holds can end an entry or start a label.
std::string plain(const OUString& text) {
    std::string result = utf8(text);
    std::replace_if(
        result.begin(), result.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }, '?');
    return result;
}

/// A property's value as text: numbers, flags, texts and enumerations; nothing for any other kind.
std::string value_text(const Any& value) {
    switch (value.getValueTypeClass()) {
        case TypeClass_BOOLEAN: return *static_cast<const sal_Bool*>(value.getValue()) ? "1" : "0";
        case TypeClass_BYTE:
        case TypeClass_SHORT:
        case TypeClass_UNSIGNED_SHORT:
        case TypeClass_LONG:
        case TypeClass_UNSIGNED_LONG:
        case TypeClass_HYPER: {
            sal_Int64 number = 0;
            value >>= number;
            return platform::formatted("%lld", static_cast<long long>(number));
        }
        case TypeClass_ENUM:
            return platform::formatted("%ld", static_cast<long>(*static_cast<const sal_Int32*>(value.getValue())));
        case TypeClass_FLOAT:
        case TypeClass_DOUBLE: {
            double number = 0;
            value >>= number;
            return platform::fixed_point(number, 6);
        }
        case TypeClass_STRING: return plain(value.get<OUString>());
        default: return {};
    }
}

/// "name=value," for each of the named properties; a property the object lacks gives an empty value.
std::string properties_text(const Reference<XPropertySet>& object, std::initializer_list<const char*> names) {
    std::string text;
    const auto info = object->getPropertySetInfo();
    for (const char* name : names) {
        const OUString key = OUString::createFromAscii(name);
        text += std::string(name) + "=" +
                (info->hasPropertyByName(key) ? value_text(object->getPropertyValue(key)) : "") + ",";
    }
    return text;
}

/// What a cell style applies that changes what a cell shows: the text of its number format, its fonts, its colours.
std::string style_text(const Reference<css::sheet::XSpreadsheetDocument>& document, const OUString& name) {
    const Reference<css::container::XNameAccess> styles(
        Reference<css::style::XStyleFamiliesSupplier>(document, UNO_QUERY_THROW)
            ->getStyleFamilies()
            ->getByName("CellStyles"),
        UNO_QUERY_THROW);
    if (!styles->hasByName(name))
        return "style=" + plain(name) + ",missing,";
    const Reference<XPropertySet> style(styles->getByName(name), UNO_QUERY_THROW);
    std::string format;
    try {
        const Reference<XPropertySet> number_format(
            Reference<css::util::XNumberFormatsSupplier>(document, UNO_QUERY_THROW)
                ->getNumberFormats()
                ->getByKey(property<sal_Int32>(style, "NumberFormat")),
            UNO_QUERY_THROW);
        format = plain(property<OUString>(number_format, "FormatString"));
    } catch (const Exception&) {
        format = "?";
    }
    return "style=" + plain(name) + ",format=" + format + "," +
           properties_text(style,
                           {"CharColor", "CharFontName", "CharFontNameAsian", "CharFontNameComplex", "CharHeight",
                            "CharHeightAsian", "CharHeightComplex", "CellBackColor", "IsCellBackgroundTransparent",
                            "CharRelief", "CharContoured", "CharShadowed", "RotateAngle", "ShrinkToFit"});
}

/// The limits of a colour scale, a data bar or an icon set: their kinds and formulas, a scale's colours too.
template <typename Entry>
std::string limits_text(const Reference<XPropertySet>& entry, const char* name) {
    std::string text = std::string(name) + "=";
    Sequence<Reference<Entry>> limits;
    entry->getPropertyValue(OUString::createFromAscii(name)) >>= limits;
    for (const Reference<Entry>& limit : limits) {
        if (!limit.is())
            continue;
        text += platform::formatted("%ld:", static_cast<long>(limit->getType())) + plain(limit->getFormula());
        if constexpr (std::is_same_v<Entry, css::sheet::XColorScaleEntry>)
            text += platform::formatted(":%ld", static_cast<long>(limit->getColor()));
        text += "|";
    }
    return text + ",";
}

std::string entry_text(const Reference<css::sheet::XSpreadsheetDocument>& document, const Reference<XInterface>& item) {
    namespace kind = css::sheet::ConditionEntryType;
    const Reference<css::sheet::XConditionEntry> entry(item, UNO_QUERY_THROW);
    const Reference<XPropertySet> properties(item, UNO_QUERY_THROW);
    const sal_Int32 type = entry->getType();
    std::string text = platform::formatted("type=%ld,", static_cast<long>(type));
    switch (type) {
        case kind::CONDITION:
            return text + properties_text(properties, {"Operator", "Formula1", "Formula2"}) +
                   style_text(document, property<OUString>(properties, "StyleName"));
        case kind::DATE:
            return text + properties_text(properties, {"DateType"}) +
                   style_text(document, property<OUString>(properties, "StyleName"));
        case kind::COLORSCALE: return text + limits_text<css::sheet::XColorScaleEntry>(properties, "ColorScaleEntries");
        case kind::DATABAR:
            return text +
                   properties_text(properties,
                                   {"ShowValue", "AxisPosition", "UseGradient", "Color", "AxisColor",
                                    "UseNegativeColor", "NegativeColor", "MinimumLength", "MaximumLength"}) +
                   limits_text<css::sheet::XDataBarEntry>(properties, "DataBarEntries");
        case kind::ICONSET:
            return text + properties_text(properties, {"Icons", "Reverse", "ShowValue"}) +
                   limits_text<css::sheet::XIconSetEntry>(properties, "IconSetEntries");
        default: return text;
    }
}

/// The conditional formats of the sheet, each with its target cells.
template <typename Each>
void for_formats(const Reference<css::sheet::XSpreadsheet>& sheet, Each each) {
    Reference<css::sheet::XConditionalFormats> formats;
    Reference<XPropertySet>(sheet, UNO_QUERY_THROW)->getPropertyValue("ConditionalFormats") >>= formats;
    if (!formats.is())
        return;
    for (const Reference<css::sheet::XConditionalFormat>& format : formats->getConditionalFormats()) {
        if (!format.is())
            continue;
        Reference<css::sheet::XSheetCellRanges> targets;
        Reference<XPropertySet>(format, UNO_QUERY_THROW)->getPropertyValue("Range") >>= targets;
        if (targets.is())
            each(format, targets);
    }
}

/// Where a format's targets meet the box, in the box's own rows and columns, counted from 0; empty where not.
std::string meeting(const Reference<css::sheet::XSheetCellRanges>& targets, const CellRangeAddress& box) {
    std::string where;
    for (const CellRangeAddress& r : targets->getRangeAddresses()) {
        const CellRangeAddress meet{r.Sheet, std::max(r.StartColumn, box.StartColumn),
                                    std::max(r.StartRow, box.StartRow), std::min(r.EndColumn, box.EndColumn),
                                    std::min(r.EndRow, box.EndRow)};
        if (meet.StartColumn > meet.EndColumn || meet.StartRow > meet.EndRow)
            continue;
        where += platform::formatted("%lx,%lx,%lx,%lx;", static_cast<long>(meet.StartRow - box.StartRow),
                                     static_cast<long>(meet.StartColumn - box.StartColumn),
                                     static_cast<long>(meet.EndRow - meet.StartRow + 1),
                                     static_cast<long>(meet.EndColumn - meet.StartColumn + 1));
    }
    return where;
}

}  // namespace

std::string conditions_text(const Reference<css::sheet::XSpreadsheetDocument>& document,
                            const Reference<css::sheet::XSpreadsheet>& sheet, const CellRangeAddress& box) {
    std::string text;
    for_formats(sheet, [&](const Reference<css::sheet::XConditionalFormat>& format,
                           const Reference<css::sheet::XSheetCellRanges>& targets) {
        const std::string where = meeting(targets, box);
        if (where.empty())
            return;
        // The cells where the format applies, and each entry with the origin its relative references start from.
        text += "at:" + where +
                platform::formatted("from:%lx,%lx;", static_cast<long>(targets->getRangeAddresses()[0].StartRow),
                                    static_cast<long>(targets->getRangeAddresses()[0].StartColumn));
        for (sal_Int32 i = 0; i < format->getCount(); ++i)
            text += "{" + entry_text(document, format->getByIndex(i).get<Reference<XInterface>>()) + "}";
        text += ";";
    });
    return text;
}

std::set<OUString> condition_styles(const Reference<css::sheet::XSpreadsheet>& sheet, const CellRangeAddress& box) {
    std::set<OUString> styles;
    for_formats(sheet, [&](const Reference<css::sheet::XConditionalFormat>& format,
                           const Reference<css::sheet::XSheetCellRanges>& targets) {
        if (meeting(targets, box).empty())
            return;
        for (sal_Int32 i = 0; i < format->getCount(); ++i) {
            const Reference<XPropertySet> entry(format->getByIndex(i), UNO_QUERY);
            if (entry.is() && entry->getPropertySetInfo()->hasPropertyByName("StyleName"))
                styles.insert(property<OUString>(entry, "StyleName"));
        }
    });
    return styles;
}

}  // namespace eseal::office
