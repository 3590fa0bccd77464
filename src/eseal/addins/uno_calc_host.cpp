#include "uno_calc_host.h"

#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/drawing/XShapeDescriptor.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/i18n/BreakIterator.hpp>
#include <com/sun/star/i18n/ScriptType.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/FormulaResult.hpp>
#include <com/sun/star/sheet/XCellFormatRangesSupplier.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/util/NumberFormatter.hpp>
#include <com/sun/star/util/XMergeable.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>
#include <com/sun/star/util/XProtectable.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

#include <algorithm>
#include <array>
#include <map>

#include "common/base64.h"

namespace eseal::office {

using namespace css::uno;
using css::beans::XPropertySet;
using css::table::CellRangeAddress;
using rtl::OUString;

namespace {

/// Hundredths of a millimetre beyond the size of any picture: a metre.
constexpr sal_Int32 kWholePicture = 100000;

/// The colour that the office suite leaves to the display.
constexpr sal_Int32 kAutomaticColour = -1;

/// A row or column narrower than this, in hundredths of a millimetre, shows nothing legible of any text; a row also
/// shows nothing of a text more than twice its height.
constexpr sal_Int32 kLeastShownWidth = 100;

/// 0xRRGGBB as the seal writes it, 0xBBGGRR; the automatic colour as 0.
int32_t seal_colour(sal_Int32 colour) {
    if (colour == kAutomaticColour)
        return 0;
    const auto rgb = static_cast<uint32_t>(colour) & 0xFFFFFFU;
    return static_cast<int32_t>(((rgb & 0xFFU) << 16) | (rgb & 0xFF00U) | (rgb >> 16));
}

/// A font property of a block of cells: nothing when the block mixes values.
template <typename T>
std::optional<T> uniform(const Reference<XPropertySet>& block, const char* name) {
    T value{};
    const Any any = block->getPropertyValue(ustr(name));
    if (!any.hasValue() || !(any >>= value))
        return std::nullopt;
    return value;
}

/// The scripts that the spreadsheet draws text in, each with a font of its own, in the order the seal lists them.
enum Script : size_t { kWestern, kAsian, kComplex, kScripts };
using ScriptFonts = std::array<ScriptFont, kScripts>;
using Scripts = std::array<bool, kScripts>;

constexpr const char* kFontName[kScripts] = {"CharFontName", "CharFontNameAsian", "CharFontNameComplex"};
constexpr const char* kFontSize[kScripts] = {"CharHeight", "CharHeightAsian", "CharHeightComplex"};

ScriptFonts script_fonts(const Reference<XPropertySet>& formats) {
    ScriptFonts fonts;
    for (size_t s = 0; s < kScripts; ++s) {
        const auto name = uniform<OUString>(formats, kFontName[s]);
        fonts[s] = {name ? std::optional(utf8(*name)) : std::nullopt, uniform<float>(formats, kFontSize[s])};
    }
    return fonts;
}

/// The scripts whose letters a text holds. Digits, blanks and signs belong to none: they are drawn in the script of
/// the letters around them.
Scripts scripts_of(const OUString& text, const Reference<css::i18n::XBreakIterator>& breaks) {
    Scripts found{};
    const bool plain =
        std::all_of(text.getStr(), text.getStr() + text.getLength(), [](sal_Unicode c) { return c < 0x80; });
    if (plain || !breaks.is()) {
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

/// A text without letters is drawn in the Western script.
Scripts or_western(Scripts scripts) {
    if (std::none_of(scripts.begin(), scripts.end(), [](bool on) { return on; }))
        scripts[kWestern] = true;
    return scripts;
}

/// The font of the first script that the text is drawn in, and those of the others after it.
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

/// The font of a cell's text that carries formats of its own: a value that its portions mix is nothing. A portion
/// that shows no character changes nothing; one without letters counts as drawn in the first script of the text.
/// `drawn` gets the colour the text is drawn in as the suite states it, the automatic colour apart from black.
CellFont text_font(const Reference<css::text::XText>& text, CellFont font, const ScriptFonts& cell_fonts,
                   const Scripts& scripts, const Reference<css::i18n::XBreakIterator>& breaks,
                   std::optional<sal_Int32>& drawn) {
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
                merge(!seen[s], fonts[s].name, portion_fonts[s].name);
                merge(!seen[s], fonts[s].size, portion_fonts[s].size);
                seen[s] = true;
            }
        }
    }
    choose_fonts(font, fonts, scripts);
    return font;
}

std::vector<CellRangeAddress> addresses(const Reference<css::sheet::XSheetCellRanges>& ranges) {
    const Sequence<CellRangeAddress> found = ranges->getRangeAddresses();
    return {found.begin(), found.end()};
}

/// Calls `each` with the sheet's row and column of every cell of `ranges` that lies inside `area`.
template <typename Each>
void for_cells_inside(const std::vector<CellRangeAddress>& ranges, const CellRangeAddress& area, Each each) {
    for (const CellRangeAddress& r : ranges) {
        for (sal_Int32 row = std::max(r.StartRow, area.StartRow); row <= std::min(r.EndRow, area.EndRow); ++row)
            for (sal_Int32 column = std::max(r.StartColumn, area.StartColumn);
                 column <= std::min(r.EndColumn, area.EndColumn); ++column)
                each(row, column);
    }
}

bool is_seal(const Reference<XInterface>& shape) {
    return utf8(property<OUString>(shape, "Description")).starts_with(kSealMarker);
}

int shape_type(const Reference<XInterface>& shape) {
    if (is_seal(shape))
        return kSealShape;
    Reference<css::drawing::XShapeDescriptor> descriptor(shape, UNO_QUERY);
    const std::string type = descriptor.is() ? utf8(descriptor->getShapeType()) : std::string();
    if (type == "com.sun.star.drawing.GraphicObjectShape")
        return kPictureShape;
    if (type == "com.sun.star.drawing.ControlShape")
        return kFormControl;
    return kOtherShape;
}

float points(sal_Int32 hundredths) {
    return static_cast<float>(hundredths / kHundredthsPerPoint);
}

/// Protects or unprotects with the password. Protection that is already on counts only when the password lifts it: a
/// sheet protected with another one cannot take this one, and its seals must not believe that it has.
bool set_protection(const Reference<css::util::XProtectable>& protectable, const std::string& password, bool protect) {
    if (protectable->isProtected())
        protectable->unprotect(ustr(password));
    if (protect)
        protectable->protect(ustr(password));
    return protectable->isProtected() == protect;
}

Reference<css::container::XIndexAccess> sheets_of(const Reference<css::sheet::XSpreadsheetDocument>& document) {
    return {document->getSheets(), UNO_QUERY_THROW};
}

}  // namespace

std::optional<Bytes> grid_seal_properties_of(const Reference<XInterface>& shape) {
    const std::string description = utf8(property<OUString>(shape, "Description"));
    if (!description.starts_with(kSealMarker))
        return std::nullopt;
    return base64_decode(std::string_view(description).substr(sizeof kSealMarker - 1));
}

UnoCalcHost::UnoCalcHost(const Reference<XComponentContext>& context,
                         const Reference<css::sheet::XSpreadsheetDocument>& document,
                         const Reference<css::sheet::XSpreadsheet>& sheet, const Reference<css::drawing::XShape>& seal)
    : m_context(context), m_document(document), m_sheet(sheet), m_seal(seal) {}

std::string UnoCalcHost::GetWorkbookFullName() {
    return path_of(Reference<css::frame::XModel>(m_document, UNO_QUERY));
}

std::optional<GridRange> UnoCalcHost::used_range() {
    try {
        const Reference<css::sheet::XSheetCellCursor> cursor = m_sheet->createCursor();
        Reference<css::sheet::XUsedAreaCursor> used(cursor, UNO_QUERY_THROW);
        used->gotoStartOfUsedArea(false);
        used->gotoEndOfUsedArea(true);
        const CellRangeAddress a =
            Reference<css::sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
        return range({a.StartRow + 1, a.StartColumn + 1, a.EndRow - a.StartRow + 1, a.EndColumn - a.StartColumn + 1});
    } catch (const Exception&) {
        return std::nullopt;
    }
}

std::optional<GridRange> UnoCalcHost::range(const CellArea& area) {
    if (area.rows < 1 || area.columns < 1 || int64_t{area.rows} * area.columns > kLargestGridArea)
        return std::nullopt;
    try {
        const CellRangeAddress box{0, area.first_column - 1, area.first_row - 1, area.first_column + area.columns - 2,
                                   area.first_row + area.rows - 2};
        const Reference<css::table::XCellRange> block =
            m_sheet->getCellRangeByPosition(box.StartColumn, box.StartRow, box.EndColumn, box.EndRow);
        GridRange result{area, std::vector<GridCell>(static_cast<size_t>(area.rows) * area.columns)};
        const auto cell_at = [&](sal_Int32 row, sal_Int32 column) -> GridCell& {
            return result.cells[static_cast<size_t>(row - box.StartRow) * area.columns +
                                static_cast<size_t>(column - box.StartColumn)];
        };
        const auto sheet_cell = [&](sal_Int32 row, sal_Int32 column) {
            return m_sheet->getCellByPosition(column, row);
        };

        // The formats, by the blocks of cells that share one.
        struct Block {
            std::optional<int32_t> colour;
            ScriptFonts fonts;
            sal_Int32 number_format = 0;
            Colours colours;
        };
        std::vector<Block> blocks;
        std::vector<int32_t> block_of(result.cells.size(), -1);
        Reference<css::sheet::XCellFormatRangesSupplier> formats(block, UNO_QUERY_THROW);
        const Reference<css::container::XIndexAccess> format_blocks = formats->getCellFormatRanges();
        for (sal_Int32 i = 0; i < format_blocks->getCount(); ++i) {
            const Reference<XPropertySet> properties(format_blocks->getByIndex(i), UNO_QUERY_THROW);
            const CellRangeAddress a =
                Reference<css::sheet::XCellRangeAddressable>(properties, UNO_QUERY_THROW)->getRangeAddress();
            const auto colour = uniform<sal_Int32>(properties, "CharColor");
            blocks.push_back({colour ? std::optional(seal_colour(*colour)) : std::nullopt,
                              script_fonts(properties),
                              property<sal_Int32>(properties, "NumberFormat"),
                              {colour.value_or(kMixedColour),
                               property<bool>(properties, "IsCellBackgroundTransparent", true)
                                   ? kAutomaticColour
                                   : property<sal_Int32>(properties, "CellBackColor", kAutomaticColour)}});
            const auto index = static_cast<int32_t>(blocks.size() - 1);
            for_cells_inside({a}, box, [&](sal_Int32 row, sal_Int32 column) {
                block_of[static_cast<size_t>(row - box.StartRow) * area.columns +
                         static_cast<size_t>(column - box.StartColumn)] = index;
            });
        }

        // The displayed texts of the cells that hold something; the formulas of those that hold an error.
        Reference<css::sheet::XCellRangesQuery> query(block, UNO_QUERY_THROW);
        using namespace css::sheet::CellFlags;
        const auto filled = addresses(query->queryContentCells(VALUE | DATETIME | STRING | FORMULA));
        for_cells_inside(filled, box, [&](sal_Int32 row, sal_Int32 column) {
            cell_at(row, column).text =
                utf8(Reference<css::text::XText>(sheet_cell(row, column), UNO_QUERY_THROW)->getString());
        });

        // Each cell's font is that of the scripts its text is drawn in. A cell's format says one font for each script,
        // but a text can carry formats of its own over some of its characters; only such texts are read by their
        // portions.
        const Reference<css::i18n::XBreakIterator> breaks = css::i18n::BreakIterator::create(m_context);
        for (size_t i = 0; i < result.cells.size(); ++i) {
            GridCell& cell = result.cells[i];
            if (block_of[i] < 0)
                continue;
            const Block& format = blocks[static_cast<size_t>(block_of[i])];
            cell.font.colour = format.colour;
            choose_fonts(cell.font, format.fonts, or_western(scripts_of(ustr(cell.text), breaks)));
        }
        // The colour that each text with formats of its own is drawn in; nothing where it mixes colours.
        std::vector<std::optional<std::optional<sal_Int32>>> drawn(result.cells.size());
        const auto formatted = addresses(query->queryContentCells(FORMATTED));
        for_cells_inside(formatted, box, [&](sal_Int32 row, sal_Int32 column) {
            const size_t i =
                static_cast<size_t>(row - box.StartRow) * area.columns + static_cast<size_t>(column - box.StartColumn);
            GridCell& cell = result.cells[i];
            const ScriptFonts fonts = block_of[i] < 0 ? ScriptFonts{} : blocks[static_cast<size_t>(block_of[i])].fonts;
            drawn[i].emplace();
            cell.font = text_font(Reference<css::text::XText>(sheet_cell(row, column), UNO_QUERY_THROW), cell.font,
                                  fonts, or_western(scripts_of(ustr(cell.text), breaks)), breaks, *drawn[i]);
        });
        const auto errors = addresses(query->queryFormulaCells(css::sheet::FormulaResult::ERROR));
        for_cells_inside(errors, box, [&](sal_Int32 row, sal_Int32 column) {
            GridCell& cell = cell_at(row, column);
            cell.error = true;
            cell.formula = utf8(sheet_cell(row, column)->getFormula());
        });
        std::vector<sal_Int32> number_formats(result.cells.size(), 0);
        std::vector<Colours> colours(result.cells.size());
        for (size_t i = 0; i < result.cells.size(); ++i) {
            if (block_of[i] < 0)
                continue;
            const Block& format = blocks[static_cast<size_t>(block_of[i])];
            number_formats[i] = format.number_format;
            colours[i] = format.colours;
            // A text whose portions carry colours of their own is drawn in them. (The signed colour cannot tell: it
            // writes black and the automatic colour alike.)
            if (drawn[i])
                colours[i].text = drawn[i]->value_or(kMixedColour);
        }
        mark_hidden(query, box, result, number_formats);
        mark_unseen(box, result, colours);
        result.conditions = conditions_text(m_document, m_sheet, box);
        return result;
    } catch (const Exception&) {
        return std::nullopt;
    }
}

/// The cells the spreadsheet shows nothing of: those of hidden or filtered rows and columns; numbers whose format shows
/// nothing of them; texts whose format shows no text.
void UnoCalcHost::mark_hidden(const Reference<css::sheet::XCellRangesQuery>& query, const CellRangeAddress& box,
                              GridRange& range, const std::vector<sal_Int32>& number_formats) {
    using namespace css::sheet::CellFlags;
    const auto index = [&](sal_Int32 row, sal_Int32 column) {
        return static_cast<size_t>(row - box.StartRow) * range.area.columns +
               static_cast<size_t>(column - box.StartColumn);
    };
    for (GridCell& cell : range.cells)
        cell.hidden = true;
    for_cells_inside(addresses(query->queryVisibleCells()), box,
                     [&](sal_Int32 row, sal_Int32 column) { range.cells[index(row, column)].hidden = false; });

    const auto numbers = addresses(query->queryContentCells(VALUE | DATETIME));
    const auto number_results = addresses(query->queryFormulaCells(css::sheet::FormulaResult::VALUE));
    for (const auto& found : {numbers, number_results})
        for_cells_inside(found, box, [&](sal_Int32 row, sal_Int32 column) {
            GridCell& cell = range.cells[index(row, column)];
            cell.hidden = cell.hidden || cell.text.empty();
        });

    // A text is shown as it is, whatever its format; only a format that shows no text at all hides it.
    const Reference<css::util::XNumberFormatter2> formatter = css::util::NumberFormatter::create(m_context);
    formatter->attachNumberFormatsSupplier(Reference<css::util::XNumberFormatsSupplier>(m_document, UNO_QUERY_THROW));
    std::map<sal_Int32, bool> hides_text;
    const auto texts = addresses(query->queryContentCells(STRING));
    const auto text_results = addresses(query->queryFormulaCells(css::sheet::FormulaResult::STRING));
    for (const auto& found : {texts, text_results})
        for_cells_inside(found, box, [&](sal_Int32 row, sal_Int32 column) {
            const size_t i = index(row, column);
            GridCell& cell = range.cells[i];
            if (cell.hidden || cell.text.empty())
                return;
            const sal_Int32 key = number_formats[i];
            auto known = hides_text.find(key);
            if (known == hides_text.end())
                known = hides_text.emplace(key, formatter->formatString(key, "x").isEmpty()).first;
            cell.hidden = known->second;
        });

    // A merge shows its first cell over the others: what the cells it covers hold is not shown. A merge that covers
    // cells of the range starts above or before them.
    const Reference<css::util::XMergeable> whole(m_sheet->getCellRangeByPosition(0, 0, box.EndColumn, box.EndRow),
                                                 UNO_QUERY);
    if (!whole.is() || !whole->getIsMerged())
        return;
    for_cells_inside({box}, box, [&](sal_Int32 row, sal_Int32 column) {
        GridCell& cell = range.cells[index(row, column)];
        if (cell.hidden || cell.text.empty())
            return;
        const Reference<css::sheet::XSheetCellCursor> merge =
            m_sheet->createCursorByRange(Reference<css::sheet::XSheetCellRange>(
                m_sheet->getCellRangeByPosition(column, row, column, row), UNO_QUERY_THROW));
        merge->collapseToMergedArea();
        const CellRangeAddress area =
            Reference<css::sheet::XCellRangeAddressable>(merge, UNO_QUERY_THROW)->getRangeAddress();
        cell.hidden = area.StartRow != row || area.StartColumn != column;
    });
}

void UnoCalcHost::mark_unseen(const CellRangeAddress& box, GridRange& range, const std::vector<Colours>& colours) {
    if (!property<bool>(m_sheet, "IsVisible", true)) {
        for (GridCell& cell : range.cells)
            cell.hidden = true;
        return;
    }
    const Reference<css::table::XColumnRowRange> lines(
        m_sheet->getCellRangeByPosition(box.StartColumn, box.StartRow, box.EndColumn, box.EndRow), UNO_QUERY_THROW);
    const Reference<css::container::XIndexAccess> rows(lines->getRows(), UNO_QUERY_THROW);
    const Reference<css::container::XIndexAccess> columns(lines->getColumns(), UNO_QUERY_THROW);
    std::vector<sal_Int32> widths(static_cast<size_t>(range.area.columns));
    for (size_t c = 0; c < widths.size(); ++c)
        widths[c] = property<sal_Int32>(columns->getByIndex(static_cast<sal_Int32>(c)).get<Reference<XInterface>>(),
                                        "Width", kWholePicture);
    for (size_t r = 0; r < static_cast<size_t>(range.area.rows); ++r) {
        const sal_Int32 height = property<sal_Int32>(
            rows->getByIndex(static_cast<sal_Int32>(r)).get<Reference<XInterface>>(), "Height", kWholePicture);
        for (size_t c = 0; c < widths.size(); ++c) {
            const size_t i = r * widths.size() + c;
            GridCell& cell = range.cells[i];
            const std::string& shown = cell.error ? cell.formula : cell.text;
            if (cell.hidden || shown.empty())
                continue;
            const double font = cell.font.size.value_or(0.0F) * kHundredthsPerPoint;
            cell.hidden = widths[c] < kLeastShownWidth || height < std::max<double>(kLeastShownWidth, font / 2) ||
                          lost_on(colours[i].text, colours[i].background);
        }
    }
}

std::optional<std::vector<std::optional<GridShape>>> UnoCalcHost::shapes() {
    try {
        Reference<css::drawing::XDrawPageSupplier> supplier(m_sheet, UNO_QUERY_THROW);
        const Reference<css::container::XIndexAccess> page(supplier->getDrawPage(), UNO_QUERY_THROW);
        std::vector<std::optional<GridShape>> result;
        for (sal_Int32 i = 0; i < page->getCount(); ++i) {
            try {
                const Reference<css::drawing::XShape> shape(page->getByIndex(i), UNO_QUERY_THROW);
                const Reference<css::container::XNamed> named(shape, UNO_QUERY);
                const css::awt::Point at = shape->getPosition();
                const css::awt::Size size = shape->getSize();
                result.push_back(GridShape{shape_type(shape), named.is() ? utf8(named->getName()) : std::string(),
                                           points(size.Height), points(size.Width), points(at.X), points(at.Y)});
            } catch (const Exception&) {
                result.emplace_back();
            }
        }
        return result;
    } catch (const Exception&) {
        return std::nullopt;
    }
}

void UnoCalcHost::select(const CellArea& area) {
    try {
        Reference<css::frame::XModel> model(m_document, UNO_QUERY_THROW);
        Reference<css::sheet::XSpreadsheetView> view(model->getCurrentController(), UNO_QUERY_THROW);
        view->setActiveSheet(m_sheet);
        Reference<css::view::XSelectionSupplier>(view, UNO_QUERY_THROW)
            ->select(Any(m_sheet->getCellRangeByPosition(area.first_column - 1, area.first_row - 1,
                                                         area.first_column + area.columns - 2,
                                                         area.first_row + area.rows - 2)));
    } catch (const Exception&) {
    }
}

bool workbook_protected(const Reference<css::sheet::XSpreadsheetDocument>& document) {
    try {
        const auto sheets = sheets_of(document);
        return sheets->getCount() > 0 &&
               Reference<css::util::XProtectable>(sheets->getByIndex(0), UNO_QUERY_THROW)->isProtected();
    } catch (const Exception&) {
        return false;
    }
}

bool set_sheet_protection(const Reference<css::sheet::XSpreadsheet>& sheet, const std::string& password, bool protect) {
    try {
        return set_protection(Reference<css::util::XProtectable>(sheet, UNO_QUERY_THROW), password, protect);
    } catch (const Exception&) {
        // A wrong password.
        return false;
    }
}

bool UnoCalcHost::IsWorkbookProtected() {
    return workbook_protected(m_document);
}

bool UnoCalcHost::set_workbook_protection(const std::string& password, bool protect) {
    try {
        if (!set_protection(Reference<css::util::XProtectable>(m_document, UNO_QUERY_THROW), password, protect))
            return false;
        const auto sheets = sheets_of(m_document);
        for (sal_Int32 i = 0; i < sheets->getCount(); ++i)
            if (!set_sheet_protection(Reference<css::sheet::XSpreadsheet>(sheets->getByIndex(i), UNO_QUERY_THROW),
                                      password, protect))
                return false;
        return true;
    } catch (const Exception&) {
        return false;
    }
}

bool UnoCalcHost::protect_sheet(const std::string& password) {
    Reference<css::util::XProtectable> protectable(m_sheet, UNO_QUERY);
    return protectable.is() && !protectable->isProtected() && set_sheet_protection(m_sheet, password, true);
}

bool UnoCalcHost::IsWorkbookSaved() {
    Reference<css::util::XModifiable> modifiable(m_document, UNO_QUERY);
    return !modifiable.is() || !modifiable->isModified();
}

void UnoCalcHost::set_saved(bool saved) {
    Reference<css::util::XModifiable> modifiable(m_document, UNO_QUERY);
    if (modifiable.is())
        modifiable->setModified(!saved);
}

void UnoCalcHost::store(const Bytes& properties, const Bytes& picture, PixelSize display) {
    try {
        Reference<XPropertySet> seal(m_seal, UNO_QUERY_THROW);
        seal->setPropertyValue("Description", Any(ustr(kSealMarker + base64_encode(properties))));
        if (const auto graphic = graphic_of(m_context, picture); graphic.is())
            seal->setPropertyValue("Graphic", Any(graphic));
        if (display.width > 0 && display.height > 0)
            m_seal->setSize(css::awt::Size(static_cast<sal_Int32>(display.width * kHundredthsPerPixel),
                                           static_cast<sal_Int32>(display.height * kHundredthsPerPixel)));
        // The spreadsheet places an area on the picture's own size, not on the shape's: one larger than any picture
        // covers all of it, at any display size.
        set_tip_area(Reference<css::lang::XMultiServiceFactory>(m_document, UNO_QUERY_THROW), seal,
                     css::awt::Size(kWholePicture, kWholePicture), m_tip, m_tip);
    } catch (const Exception&) {
    }
}

void UnoCalcHost::SetSealObjectVisible(bool visible) {
    try {
        Reference<XPropertySet>(m_seal, UNO_QUERY_THROW)->setPropertyValue("Visible", Any(visible));
    } catch (const Exception&) {
    }
}

bool UnoCalcHost::object_visible() {
    return property<bool>(m_seal, "Visible", true);
}

bool UnoCalcHost::DeleteSealObject() {
    try {
        Reference<css::drawing::XDrawPageSupplier> supplier(m_sheet, UNO_QUERY_THROW);
        Reference<css::drawing::XShapes>(supplier->getDrawPage(), UNO_QUERY_THROW)->remove(m_seal);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

void UnoCalcHost::set_movable(bool movable) {
    try {
        Reference<XPropertySet> seal(m_seal, UNO_QUERY_THROW);
        seal->setPropertyValue("MoveProtect", Any(!movable));
        seal->setPropertyValue("SizeProtect", Any(!movable));
    } catch (const Exception&) {
    }
}

}  // namespace eseal::office
