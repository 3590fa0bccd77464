#include "uno_calc_drawn.h"

#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/drawing/XControlShape.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/sheet/XHeaderFooterContent.hpp>
#include <com/sun/star/sheet/XPrintAreas.hpp>
#include <com/sun/star/sheet/XSheetAnnotation.hpp>
#include <com/sun/star/sheet/XSheetAnnotations.hpp>
#include <com/sun/star/sheet/XSheetAnnotationsSupplier.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XUniqueCellFormatRangesSupplier.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/table/CellHoriJustify.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/util/NumberFormatter.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>

#include <algorithm>
#include <map>

#include "platform/text.h"
#include "uno_calc_walk.h"

namespace eseal::office::drawn {

using namespace css::uno;
using css::beans::XPropertySet;
using css::table::CellRangeAddress;
using rtl::OUString;

const std::set<std::string> kNotDrawn = {
    "ChartColumnAsLabel",
    "ChartRowAsLabel",
    "AbsoluteName",
    "Position",
    "Size",
    "CellStyle",
    "FormatID",
    "NumberFormat",
    "ValidationLocal",
    "ValidationXML",
    "UserDefinedAttributes",
    "ConditionalFormat",
    "ConditionalFormatLocal",
    "ConditionalFormatXML",
};

namespace {

/// Of a portion of a cell's text besides kNotDrawn: what kind of portion it is, and attributes kept for others.
const std::set<std::string> kNotDrawnInText = {"TextPortionType", "TextUserDefinedAttributes",
                                               "ParaUserDefinedAttributes"};
/// Of a sheet besides the properties of its cells: the conditional formats, signed with the conditions, the name that
/// macros call it by, and whether it is the one in front.
const std::set<std::string> kNotDrawnOfSheet = {"ConditionalFormats", "CodeName", "IsActive"};
/// Of a style besides kNotDrawn: its names, where it is offered and what it follows; what it sets is read.
const std::set<std::string> kNotDrawnOfStyle = {"DisplayName",  "Hidden",      "IsPhysical",
                                                "IsAutoUpdate", "FollowStyle", "ParentStyle"};

/// Of the sheet's page style besides kNotDrawnOfStyle: attributes kept for others and the printer's tray.
const std::set<std::string> kNotDrawnOfPage = {"UserDefinedAttributes", "PrinterPaperTray"};

/// Of a drawing object over the range: its names and description, where it stands on the sheet (its place from the
/// range is covered), attributes kept for others, and the cell it is anchored to, whose own properties are covered.
const std::set<std::string> kNotDrawnOfObject = {
    "Name", "Title", "Description", "Position", "Anchor", "UserDefinedAttributes", "ShapeUserDefinedAttributes"};

/// What a seal made before the walk covered by itself, or covered by what it signed of the text.
const std::set<std::string> kCoveredBefore = {"CharColor",           "CharFontName", "CharFontNameAsian",
                                              "CharFontNameComplex", "CharHeight",   "CharHeightAsian",
                                              "CharHeightComplex"};
/// What cannot change what a reader reads of a text, so a seal made before the walk still verifies where it differs.
const std::set<std::string> kHarmlessBefore = {"CharWeight",
                                               "CharWeightAsian",
                                               "CharWeightComplex",
                                               "CharPosture",
                                               "CharPostureAsian",
                                               "CharPostureComplex",
                                               "CellBackColor",
                                               "IsCellBackgroundTransparent",
                                               "TopBorder",
                                               "BottomBorder",
                                               "LeftBorder",
                                               "RightBorder",
                                               "TableBorder",
                                               "TableBorder2",
                                               "TopBorderComplexColor",
                                               "BottomBorderComplexColor",
                                               "LeftBorderComplexColor",
                                               "RightBorderComplexColor",
                                               "HoriJustify",
                                               "HoriJustifyMethod",
                                               "VertJustify",
                                               "VertJustifyMethod",
                                               "CharFontFamily",
                                               "CharFontFamilyAsian",
                                               "CharFontFamilyComplex",
                                               "CharFontCharSet",
                                               "CharFontCharSetAsian",
                                               "CharFontCharSetComplex",
                                               "CharFontPitch",
                                               "CharFontPitchAsian",
                                               "CharFontPitchComplex",
                                               "CharFontStyleName",
                                               "CharFontStyleNameAsian",
                                               "CharFontStyleNameComplex",
                                               "CharLocale",
                                               "CharLocaleAsian",
                                               "CharLocaleComplex"};

template <typename T>
std::set<T> joined(std::set<T> a, const std::set<T>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

/// Texts of many objects, each kept once: objects are numbered by their text.
class Texts {
public:
    explicit Texts(size_t count) : m_of(count, 0), m_texts{"?"} {}

    void set(size_t object, const std::string& text) {
        const auto [at, added] = m_numbers.emplace(text, m_texts.size());
        if (added)
            m_texts.push_back(text);
        m_of[object] = at->second;
    }

    /// Each text once, `{`text`}` after `{`text`}` and numbered from 0 in that order, then the runs of objects of equal
    /// texts, each as "start,count,number;" in hexadecimal, objects counted from 0.
    std::string runs() const {
        std::string result;
        for (size_t t = 1; t < m_texts.size(); ++t)
            result += "{" + m_texts[t] + "}";
        for (size_t i = 0; i < m_of.size();) {
            size_t end = i + 1;
            while (end < m_of.size() && m_of[end] == m_of[i])
                ++end;
            result += m_of[i] == 0 ? platform::formatted("%zx,%zx,?;", i, end - i)
                                   : platform::formatted("%zx,%zx,%zx;", i, end - i, m_of[i] - 1);
            i = end;
        }
        return result;
    }

private:
    std::vector<size_t> m_of;
    std::vector<std::string> m_texts;
    std::map<std::string, size_t> m_numbers;
};

/// A number format as its own properties: its code with the colours and conditions of its sections, its language.
std::string number_format_text(const Reference<css::sheet::XSpreadsheetDocument>& document, const std::string& key) {
    try {
        const Reference<XPropertySet> format(Reference<css::util::XNumberFormatsSupplier>(document, UNO_QUERY_THROW)
                                                 ->getNumberFormats()
                                                 ->getByKey(std::stoi(key)),
                                             UNO_QUERY_THROW);
        return "{" + walk::text_of(walk::properties_of(format, {})) + "}";
    } catch (const std::exception&) {
        return "?";
    } catch (const Exception&) {
        return "?";
    }
}

/// The properties of a block of cells that an area of several cells has too. A block of one cell is a cell, which
/// also says what it holds, its formula and the type of its result: what it shows is signed as its text.
walk::Properties block_properties(const Reference<XPropertySet>& block, const std::set<std::string>& of_areas) {
    walk::Properties properties = walk::properties_of(block, kNotDrawn);
    std::erase_if(properties, [&](const auto& property) { return !of_areas.contains(property.first); });
    return properties;
}

/// A block's properties, its number format as the format's own.
std::string block_text(const Sources& s, const Reference<XPropertySet>& block) {
    return walk::text_of(block_properties(block, s.of_areas)) +
           "NumberFormat=" + number_format_text(s.document, walk::value_text(block->getPropertyValue("NumberFormat"))) +
           ";";
}

size_t index_in(const CellRangeAddress& box, sal_Int32 row, sal_Int32 column) {
    return static_cast<size_t>(row - box.StartRow) * static_cast<size_t>(box.EndColumn - box.StartColumn + 1) +
           static_cast<size_t>(column - box.StartColumn);
}

template <typename Each>
void for_cells_inside(const CellRangeAddress& r, const CellRangeAddress& box, Each each) {
    for (sal_Int32 row = std::max(r.StartRow, box.StartRow); row <= std::min(r.EndRow, box.EndRow); ++row)
        for (sal_Int32 column = std::max(r.StartColumn, box.StartColumn);
             column <= std::min(r.EndColumn, box.EndColumn); ++column)
            each(row, column);
}

std::string cells_text(const Sources& s) {
    const size_t count = index_in(s.box, s.box.EndRow, s.box.EndColumn) + 1;
    Texts cells(count);
    for (const FormatBlock& block : s.blocks) {
        const std::string text = block_text(s, block.properties);
        for (const CellRangeAddress& address : block.addresses)
            for_cells_inside(address, s.box,
                             [&](sal_Int32 row, sal_Int32 column) { cells.set(index_in(s.box, row, column), text); });
    }
    return "cells:" + cells.runs() + ";";
}

/// Calls `each` with every portion of a cell's text.
template <typename Each>
void for_portions(const Reference<css::text::XText>& text, Each each) {
    const Reference<css::container::XEnumeration> paragraphs =
        Reference<css::container::XEnumerationAccess>(text, UNO_QUERY_THROW)->createEnumeration();
    while (paragraphs->hasMoreElements()) {
        const Reference<css::container::XEnumeration> portions =
            Reference<css::container::XEnumerationAccess>(paragraphs->nextElement(), UNO_QUERY_THROW)
                ->createEnumeration();
        while (portions->hasMoreElements())
            each(Reference<css::text::XTextRange>(portions->nextElement(), UNO_QUERY_THROW));
        each(Reference<css::text::XTextRange>());
    }
}

Reference<css::text::XText> text_of_cell(const Sources& s, sal_Int32 row, sal_Int32 column) {
    return {s.sheet->getCellByPosition(column, row), UNO_QUERY_THROW};
}

/// Each portion of the texts with formats of their own: its text and properties; paragraphs end in "|".
std::string texts_text(const Sources& s) {
    const std::set<std::string> skip = joined(kNotDrawn, kNotDrawnInText);
    std::string text = "texts:";
    for (const CellRangeAddress& r : s.formatted)
        for_cells_inside(r, s.box, [&](sal_Int32 row, sal_Int32 column) {
            text += platform::formatted("%zx:", index_in(s.box, row, column));
            for_portions(text_of_cell(s, row, column), [&](const Reference<css::text::XTextRange>& portion) {
                if (!portion.is()) {
                    text += "|";
                    return;
                }
                text += walk::plain(portion->getString()) + "{" +
                        walk::text_of(walk::properties_of(Reference<XPropertySet>(portion, UNO_QUERY_THROW), skip)) +
                        "}";
            });
            text += ";";
        });
    return text;
}

/// The rows' or the columns' own properties; a row's height where the spreadsheet fits it to the text is the text's.
std::string lines_text(const char* label, const Reference<css::container::XIndexAccess>& lines,
                       const std::set<std::string>& skip) {
    const sal_Int32 count = lines->getCount();
    Texts texts(static_cast<size_t>(count));
    std::vector<OUString> names;
    for (sal_Int32 i = 0; i < count; ++i) {
        const auto line = lines->getByIndex(i).get<Reference<XPropertySet>>();
        if (i == 0)
            names = walk::names_to_read(line, skip);
        walk::Properties p = walk::properties_named(line, names);
        const auto optimal = std::find(p.begin(), p.end(), std::pair<std::string, std::string>("OptimalHeight", "1"));
        if (optimal != p.end())
            std::erase_if(p, [](const auto& property) { return property.first == "Height"; });
        texts.set(static_cast<size_t>(i), walk::text_of(p));
    }
    return std::string(label) + texts.runs() + ";";
}

std::string styles_text(const Sources& s) {
    if (s.condition_styles.empty())
        return {};
    const Reference<css::container::XNameAccess> styles(
        Reference<css::style::XStyleFamiliesSupplier>(s.document, UNO_QUERY_THROW)
            ->getStyleFamilies()
            ->getByName("CellStyles"),
        UNO_QUERY_THROW);
    const std::set<std::string> skip = joined(kNotDrawn, kNotDrawnOfStyle);
    std::string text = "styles:";
    for (const OUString& name : s.condition_styles) {
        text += walk::plain(name) + "{";
        if (styles->hasByName(name)) {
            const Reference<XPropertySet> style(styles->getByName(name), UNO_QUERY_THROW);
            text += walk::text_of(walk::properties_of(style, skip)) + "NumberFormat=" +
                    number_format_text(s.document, walk::value_text(style->getPropertyValue("NumberFormat")));
        }
        text += "}";
    }
    return text + ";";
}

/// A header's or footer's left, centre and right texts, each portion with its properties. A field (page number,
/// date, sheet name) is read as the kind of field with its properties, not as the text it shows today.
std::string header_footer_text(const Reference<css::sheet::XHeaderFooterContent>& content) {
    const std::set<std::string> skip = joined(kNotDrawn, kNotDrawnInText);
    std::string text;
    for (const Reference<css::text::XText>& part :
         {content->getLeftText(), content->getCenterText(), content->getRightText()}) {
        text += "[";
        for_portions(part, [&](const Reference<css::text::XTextRange>& portion) {
            if (!portion.is()) {
                text += "|";
                return;
            }
            const Reference<XPropertySet> properties(portion, UNO_QUERY_THROW);
            const bool field = property<OUString>(properties, "TextPortionType") == "TextField";
            text += (field ? std::string("<field>") : walk::plain(portion->getString())) + "{" +
                    walk::text_of(walk::properties_of(properties, skip)) + "}";
        });
        text += "]";
    }
    return text;
}

/// The sheet's page style, which the sheet is printed and exported with: every property, its headers' and footers'
/// texts as their portions. A header that says the sheet is void, a scale that shrinks it to nothing or formulas
/// printed in place of values would otherwise go unseen.
std::string page_text(const Sources& s) {
    const OUString name = property<OUString>(s.sheet, "PageStyle");
    const Reference<css::container::XNameAccess> pages(
        Reference<css::style::XStyleFamiliesSupplier>(s.document, UNO_QUERY_THROW)
            ->getStyleFamilies()
            ->getByName("PageStyles"),
        UNO_QUERY_THROW);
    if (!pages->hasByName(name))
        return "page:?;";
    const Reference<XPropertySet> page(pages->getByName(name), UNO_QUERY_THROW);
    std::string text = "page:";
    for (const auto& [property_name, value] : walk::properties_of(page, joined(kNotDrawnOfStyle, kNotDrawnOfPage))) {
        const Reference<css::sheet::XHeaderFooterContent> content(page->getPropertyValue(ustr(property_name)),
                                                                  UNO_QUERY);
        text += property_name + "=" + (content.is() ? header_footer_text(content) : value) + ";";
    }
    return text + ";";
}

/// The sheet's print ranges and the rows and columns repeated on each printed page; a print range that leaves the
/// sealed cells out prints none of them.
std::string print_text(const Sources& s) {
    const Reference<css::sheet::XPrintAreas> print(s.sheet, UNO_QUERY_THROW);
    const auto box = [](const CellRangeAddress& a) {
        return platform::formatted("%ld,%ld,%ld,%ld;", static_cast<long>(a.StartColumn), static_cast<long>(a.StartRow),
                                   static_cast<long>(a.EndColumn), static_cast<long>(a.EndRow));
    };
    std::string text = "print:";
    for (const CellRangeAddress& area : print->getPrintAreas())
        text += box(area);
    if (print->getPrintTitleRows())
        text += "rows:" + box(print->getTitleRows());
    if (print->getPrintTitleColumns())
        text += "columns:" + box(print->getTitleColumns());
    return text + ";";
}

/// The notes on the sealed cells: each cell's index in hexadecimal, whether the note is shown, and its text. A note
/// not shown still marks its cell and opens where the pointer rests on it; a shown one is also a drawing object.
std::string notes_text(const Sources& s) {
    const Reference<css::container::XIndexAccess> notes(
        Reference<css::sheet::XSheetAnnotationsSupplier>(s.sheet, UNO_QUERY_THROW)->getAnnotations(), UNO_QUERY_THROW);
    std::map<size_t, std::string> on;
    for (sal_Int32 i = 0; i < notes->getCount(); ++i) {
        const auto note = notes->getByIndex(i).get<Reference<css::sheet::XSheetAnnotation>>();
        const css::table::CellAddress at = note->getPosition();
        if (at.Row < s.box.StartRow || at.Row > s.box.EndRow || at.Column < s.box.StartColumn ||
            at.Column > s.box.EndColumn)
            continue;
        on[index_in(s.box, at.Row, at.Column)] =
            (note->getIsVisible() ? "1{" : "0{") +
            walk::plain(Reference<css::text::XTextRange>(note, UNO_QUERY_THROW)->getString()) + "}";
    }
    std::string text;
    for (const auto& [index, note] : on)
        text += platform::formatted("%zx:", index) + note + ";";
    return text.empty() ? text : "notes:" + text + ";";
}

/// The properties of a block as text, by name.
std::map<std::string, std::string> by_name(const walk::Properties& properties) {
    return {properties.begin(), properties.end()};
}

bool uncovered_before(const std::string& name) {
    return !kCoveredBefore.contains(name) && !kHarmlessBefore.contains(name);
}

/// Whether a number format draws some value or text in a colour of its own.
bool format_has_colour(const Reference<css::util::XNumberFormatter2>& formatter, sal_Int32 key) {
    constexpr sal_Int32 kNone = -1;
    for (double value : {1.0, -1.0, 0.0})
        if (formatter->queryColorForNumber(key, value, kNone) != kNone)
            return true;
    return formatter->queryColorForString(key, "x", kNone) != kNone;
}

/// Calls `each` with every drawing object laid over the range but the seals, and where it lies from the range's top
/// left corner, in hundredths of a millimetre.
template <typename Each>
void for_overlays(const Sources& s, Each each) {
    const Reference<XPropertySet> area(
        s.sheet->getCellRangeByPosition(s.box.StartColumn, s.box.StartRow, s.box.EndColumn, s.box.EndRow),
        UNO_QUERY_THROW);
    const auto at = area->getPropertyValue("Position").get<css::awt::Point>();
    const auto size = area->getPropertyValue("Size").get<css::awt::Size>();
    const Reference<css::container::XIndexAccess> page(
        Reference<css::drawing::XDrawPageSupplier>(s.sheet, UNO_QUERY_THROW)->getDrawPage(), UNO_QUERY_THROW);
    for (sal_Int32 i = 0; i < page->getCount(); ++i) {
        const Reference<css::drawing::XShape> shape(page->getByIndex(i), UNO_QUERY);
        if (!shape.is() || utf8(property<OUString>(shape, "Description")).starts_with(kSealMarker))
            continue;
        const css::awt::Point where = shape->getPosition();
        const css::awt::Size extent = shape->getSize();
        if (where.X < at.X + size.Width && where.Y < at.Y + size.Height && where.X + extent.Width > at.X &&
            where.Y + extent.Height > at.Y)
            each(shape, css::awt::Point(where.X - at.X, where.Y - at.Y), extent);
    }
}

/// The drawing objects laid over the range but the seals: where each lies and its properties, a form control's those
/// of its model. The sheet's shapes are covered by their names, sizes and places alone, and form controls not at all:
/// a label showing another amount, or a shape that was clear when sealed and is filled later, would go unseen.
std::string overlays_text(const Sources& s) {
    std::string text;
    for_overlays(s, [&](const Reference<css::drawing::XShape>& shape, const css::awt::Point& where,
                        const css::awt::Size& extent) {
        const Reference<css::drawing::XControlShape> control(shape, UNO_QUERY);
        const Reference<XPropertySet> drawn(
            control.is() ? Reference<XInterface>(control->getControl()) : Reference<XInterface>(shape), UNO_QUERY);
        text += platform::formatted("%ld,%ld,%ld,%ld{", static_cast<long>(where.X), static_cast<long>(where.Y),
                                    static_cast<long>(extent.Width), static_cast<long>(extent.Height)) +
                (drawn.is() ? walk::text_of(walk::properties_of(drawn, kNotDrawnOfObject)) : std::string("?")) + "}";
    });
    return text.empty() ? text : "over:" + text + ";";
}

}  // namespace

std::vector<FormatBlock> formats_of(const Reference<css::sheet::XSpreadsheet>& sheet, const CellRangeAddress& box) {
    const Reference<css::container::XIndexAccess> formats(
        Reference<css::sheet::XUniqueCellFormatRangesSupplier>(
            sheet->getCellRangeByPosition(box.StartColumn, box.StartRow, box.EndColumn, box.EndRow), UNO_QUERY_THROW)
            ->getUniqueCellFormatRanges(),
        UNO_QUERY_THROW);
    std::vector<FormatBlock> blocks;
    for (sal_Int32 i = 0; i < formats->getCount(); ++i) {
        const Sequence<CellRangeAddress> addresses =
            Reference<css::sheet::XSheetCellRanges>(formats->getByIndex(i), UNO_QUERY_THROW)->getRangeAddresses();
        if (!addresses.hasElements())
            continue;
        // The cells share one format: their first block tells it, read as any area of cells is.
        const CellRangeAddress& first = addresses[0];
        blocks.push_back({Reference<XPropertySet>(sheet->getCellRangeByPosition(first.StartColumn, first.StartRow,
                                                                                first.EndColumn, first.EndRow),
                                                  UNO_QUERY_THROW),
                          {addresses.begin(), addresses.end()}});
    }
    return blocks;
}

std::string drawn_text(const Sources& s) {
    const Reference<css::table::XColumnRowRange> lines(
        s.sheet->getCellRangeByPosition(s.box.StartColumn, s.box.StartRow, s.box.EndColumn, s.box.EndRow),
        UNO_QUERY_THROW);
    const std::set<std::string> of_lines = joined(s.of_areas, kNotDrawn);
    const std::string name = walk::plain(Reference<css::container::XNamed>(s.sheet, UNO_QUERY_THROW)->getName());
    return "sheet:" + name + "{" +
           walk::text_of(walk::properties_of(Reference<XPropertySet>(s.sheet, UNO_QUERY_THROW),
                                             joined(of_lines, kNotDrawnOfSheet))) +
           "};" +
           lines_text("columns:", Reference<css::container::XIndexAccess>(lines->getColumns(), UNO_QUERY_THROW),
                      of_lines) +
           lines_text("rows:", Reference<css::container::XIndexAccess>(lines->getRows(), UNO_QUERY_THROW), of_lines) +
           cells_text(s) + texts_text(s) + styles_text(s) + overlays_text(s) + notes_text(s) + page_text(s) +
           print_text(s);
}

std::string uncovered_by_earlier_seals(const Sources& s) {
    std::set<std::string> found;
    const Reference<css::util::XNumberFormatter2> formatter = css::util::NumberFormatter::create(s.context);
    formatter->attachNumberFormatsSupplier(Reference<css::util::XNumberFormatsSupplier>(s.document, UNO_QUERY_THROW));
    // What a cell that nobody formatted is drawn with.
    const auto standard = by_name(walk::properties_of(
        Reference<XPropertySet>(Reference<css::container::XNameAccess>(
                                    Reference<css::style::XStyleFamiliesSupplier>(s.document, UNO_QUERY_THROW)
                                        ->getStyleFamilies()
                                        ->getByName("CellStyles"),
                                    UNO_QUERY_THROW)
                                    ->getByName("Default"),
                                UNO_QUERY_THROW),
        kNotDrawn));
    for (const FormatBlock& block : s.blocks) {
        for (const auto& [name, value] : block_properties(block.properties, s.of_areas)) {
            const auto plain = standard.find(name);
            if (uncovered_before(name) && plain != standard.end() && plain->second != value)
                found.insert(name);
        }
        if (property<sal_Int16>(block.properties, "HoriJustify") ==
            static_cast<sal_Int16>(css::table::CellHoriJustify_REPEAT))
            found.insert("HoriJustify");
        if (format_has_colour(formatter, property<sal_Int32>(block.properties, "NumberFormat")))
            found.insert("NumberFormat");
    }
    // A portion of a text set apart from its cell in what was not covered.
    const std::set<std::string> skip = joined(kNotDrawn, kNotDrawnInText);
    for (const CellRangeAddress& r : s.formatted)
        for_cells_inside(r, s.box, [&](sal_Int32 row, sal_Int32 column) {
            const auto block = std::find_if(s.blocks.begin(), s.blocks.end(), [&](const FormatBlock& b) {
                return std::any_of(b.addresses.begin(), b.addresses.end(), [&](const CellRangeAddress& a) {
                    return a.StartRow <= row && row <= a.EndRow && a.StartColumn <= column && column <= a.EndColumn;
                });
            });
            const auto cell = block == s.blocks.end() ? std::map<std::string, std::string>()
                                                      : by_name(block_properties(block->properties, s.of_areas));
            for_portions(text_of_cell(s, row, column), [&](const Reference<css::text::XTextRange>& portion) {
                if (!portion.is() || portion->getString().isEmpty())
                    return;
                for (const auto& [name, value] :
                     walk::properties_of(Reference<XPropertySet>(portion, UNO_QUERY_THROW), skip)) {
                    const auto own = cell.find(name);
                    if (uncovered_before(name) && own != cell.end() && own->second != value)
                        found.insert(name);
                }
            });
        });
    // Whatever lies over the cells: an earlier seal covered the shapes' sizes and places only, and no form control.
    for_overlays(s, [&](const Reference<css::drawing::XShape>& shape, const css::awt::Point&, const css::awt::Size&) {
        found.insert(Reference<css::drawing::XControlShape>(shape, UNO_QUERY).is() ? "FormControl" : "Shape");
    });
    // A note on the cells: an earlier seal covered a shown note's place, never its text.
    if (!notes_text(s).empty())
        found.insert("Note");
    std::string names;
    for (const std::string& name : found)
        names += (names.empty() ? "" : ",") + name;
    return names;
}

}  // namespace eseal::office::drawn
