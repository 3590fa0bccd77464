// Reading an area of a sheet as a seal signs it: each cell's displayed text and font, which cells a reader cannot
// see, the conditional formats over the area and everything else the spreadsheet draws it with. Cells are read by
// blocks: the texts of the cells that hold something, the formulas of the cells that hold errors, and the fonts of
// the blocks that share one format.

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/i18n/BreakIterator.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/FormulaResult.hpp>
#include <com/sun/star/sheet/XCellFormatRangesSupplier.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/util/NumberFormatter.hpp>
#include <com/sun/star/util/XMergeable.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>

#include <map>

#include "uno_calc_drawn.h"
#include "uno_calc_fonts.h"
#include "uno_calc_host.h"
#include "uno_calc_walk.h"

namespace eseal::office {

using namespace css::uno;
using css::beans::XPropertySet;
using css::table::CellRangeAddress;
using rtl::OUString;

namespace {

/// A row or column narrower than this, in hundredths of a millimetre, shows nothing legible of any text; a row also
/// shows nothing of a text more than twice its height.
constexpr sal_Int32 kLeastShownWidth = 100;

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

/// The format that a block of cells shares.
struct Block {
    std::optional<int32_t> colour;
    ScriptFonts fonts;
    sal_Int32 number_format = 0;
    Colours colours;
};

/// One reading of an area, one job a step.
class RangeReader {
public:
    RangeReader(const Reference<XComponentContext>& context,
                const Reference<css::sheet::XSpreadsheetDocument>& document,
                const Reference<css::sheet::XSpreadsheet>& sheet, const CellArea& area)
        : m_context(context),
          m_document(document),
          m_sheet(sheet),
          m_box{0, area.first_column - 1, area.first_row - 1, area.first_column + area.columns - 2,
                area.first_row + area.rows - 2},
          m_query(sheet->getCellRangeByPosition(m_box.StartColumn, m_box.StartRow, m_box.EndColumn, m_box.EndRow),
                  UNO_QUERY_THROW),
          m_result{area, std::vector<GridCell>(static_cast<size_t>(area.rows) * area.columns)},
          m_block_of(m_result.cells.size(), -1),
          m_breaks(css::i18n::BreakIterator::create(context)) {}

    GridRange read() {
        read_blocks();
        read_texts();
        choose_fonts_by_script();
        read_own_formats();
        read_errors();
        mark_hidden();
        mark_merged();
        mark_unseen();
        m_result.conditions = conditions_text(m_document, m_sheet, m_box);
        read_drawn();
        return std::move(m_result);
    }

private:
    size_t index(sal_Int32 row, sal_Int32 column) const {
        return static_cast<size_t>(row - m_box.StartRow) * static_cast<size_t>(m_result.area.columns) +
               static_cast<size_t>(column - m_box.StartColumn);
    }
    GridCell& cell_at(sal_Int32 row, sal_Int32 column) { return m_result.cells[index(row, column)]; }
    Reference<css::table::XCell> sheet_cell(sal_Int32 row, sal_Int32 column) const {
        return m_sheet->getCellByPosition(column, row);
    }
    const Block* block_at(size_t i) const {
        return m_block_of[i] < 0 ? nullptr : &m_blocks[static_cast<size_t>(m_block_of[i])];
    }

    /// The formats, by the blocks of cells that share one.
    void read_blocks() {
        const Reference<css::container::XIndexAccess> blocks =
            Reference<css::sheet::XCellFormatRangesSupplier>(m_query, UNO_QUERY_THROW)->getCellFormatRanges();
        for (sal_Int32 i = 0; i < blocks->getCount(); ++i) {
            const Reference<XPropertySet> properties(blocks->getByIndex(i), UNO_QUERY_THROW);
            const CellRangeAddress a =
                Reference<css::sheet::XCellRangeAddressable>(properties, UNO_QUERY_THROW)->getRangeAddress();
            const auto colour = uniform<sal_Int32>(properties, "CharColor");
            m_blocks.push_back({colour ? std::optional(seal_colour(*colour)) : std::nullopt,
                                script_fonts(properties),
                                property<sal_Int32>(properties, "NumberFormat"),
                                {colour.value_or(kMixedColour),
                                 property<bool>(properties, "IsCellBackgroundTransparent", true)
                                     ? kAutomaticColour
                                     : property<sal_Int32>(properties, "CellBackColor", kAutomaticColour)}});
            const auto block = static_cast<int32_t>(m_blocks.size() - 1);
            for_cells_inside({a}, m_box,
                             [&](sal_Int32 row, sal_Int32 column) { m_block_of[index(row, column)] = block; });
        }
    }

    /// The displayed texts of the cells that hold something.
    void read_texts() {
        using namespace css::sheet::CellFlags;
        for_cells_inside(addresses(m_query->queryContentCells(VALUE | DATETIME | STRING | FORMULA)), m_box,
                         [&](sal_Int32 row, sal_Int32 column) {
                             cell_at(row, column).text = utf8(
                                 Reference<css::text::XText>(sheet_cell(row, column), UNO_QUERY_THROW)->getString());
                         });
    }

    /// Each cell's font is that of the scripts its text is drawn in, as its format says.
    void choose_fonts_by_script() {
        for (size_t i = 0; i < m_result.cells.size(); ++i) {
            GridCell& cell = m_result.cells[i];
            const Block* format = block_at(i);
            if (!format)
                continue;
            cell.font.colour = format->colour;
            choose_fonts(cell.font, format->fonts, or_western(scripts_of(ustr(cell.text), m_breaks)));
        }
    }

    /// A text can carry formats of its own over some of its characters: only such texts are read by their portions,
    /// for their fonts and the colour they are drawn in (nothing where they mix colours).
    void read_own_formats() {
        m_drawn_colour.resize(m_result.cells.size());
        m_formatted = addresses(m_query->queryContentCells(css::sheet::CellFlags::FORMATTED));
        for_cells_inside(m_formatted, m_box, [&](sal_Int32 row, sal_Int32 column) {
            const size_t i = index(row, column);
            GridCell& cell = m_result.cells[i];
            const Block* format = block_at(i);
            m_drawn_colour[i].emplace();
            cell.font = text_font(Reference<css::text::XText>(sheet_cell(row, column), UNO_QUERY_THROW), cell.font,
                                  format ? format->fonts : ScriptFonts{},
                                  or_western(scripts_of(ustr(cell.text), m_breaks)), m_breaks, *m_drawn_colour[i]);
        });
    }

    /// The formulas of the cells that hold an error.
    void read_errors() {
        for_cells_inside(addresses(m_query->queryFormulaCells(css::sheet::FormulaResult::ERROR)), m_box,
                         [&](sal_Int32 row, sal_Int32 column) {
                             GridCell& cell = cell_at(row, column);
                             cell.error = true;
                             cell.formula = utf8(sheet_cell(row, column)->getFormula());
                         });
    }

    /// The cells the spreadsheet shows nothing of: those of hidden or filtered rows and columns; numbers whose format
    /// shows nothing of them, and zeros where the workbook leaves them blank; texts whose format shows no text.
    void mark_hidden() {
        using namespace css::sheet::CellFlags;
        for (GridCell& cell : m_result.cells)
            cell.hidden = true;
        for_cells_inside(addresses(m_query->queryVisibleCells()), m_box,
                         [&](sal_Int32 row, sal_Int32 column) { cell_at(row, column).hidden = false; });

        const auto numbers = addresses(m_query->queryContentCells(VALUE | DATETIME));
        const auto number_results = addresses(m_query->queryFormulaCells(css::sheet::FormulaResult::VALUE));
        const bool zeros_shown = shows_zero_values();
        for (const auto& found : {numbers, number_results})
            for_cells_inside(found, m_box, [&](sal_Int32 row, sal_Int32 column) {
                GridCell& cell = cell_at(row, column);
                cell.hidden =
                    cell.hidden || cell.text.empty() || (!zeros_shown && sheet_cell(row, column)->getValue() == 0);
            });

        // A text is shown as it is, whatever its format; only a format that shows no text at all hides it.
        const Reference<css::util::XNumberFormatter2> formatter = css::util::NumberFormatter::create(m_context);
        formatter->attachNumberFormatsSupplier(
            Reference<css::util::XNumberFormatsSupplier>(m_document, UNO_QUERY_THROW));
        std::map<sal_Int32, bool> hides_text;
        const auto texts = addresses(m_query->queryContentCells(STRING));
        const auto text_results = addresses(m_query->queryFormulaCells(css::sheet::FormulaResult::STRING));
        for (const auto& found : {texts, text_results})
            for_cells_inside(found, m_box, [&](sal_Int32 row, sal_Int32 column) {
                const size_t i = index(row, column);
                GridCell& cell = m_result.cells[i];
                if (cell.hidden || cell.text.empty())
                    return;
                const Block* format = block_at(i);
                const sal_Int32 key = format ? format->number_format : 0;
                auto known = hides_text.find(key);
                if (known == hides_text.end())
                    known = hides_text.emplace(key, formatter->formatString(key, "x").isEmpty()).first;
                cell.hidden = known->second;
            });
    }

    /// Whether the workbook shows numbers that are zero; a workbook can be set to leave them blank.
    bool shows_zero_values() const {
        return property<bool>(Reference<css::lang::XMultiServiceFactory>(m_document, UNO_QUERY_THROW)
                                  ->createInstance("com.sun.star.sheet.DocumentSettings"),
                              "ShowZeroValues", false);
    }

    /// A merge shows its first cell over the others: what the cells it covers hold is not shown. A merge that covers
    /// cells of the range starts above or before them.
    void mark_merged() {
        const Reference<css::util::XMergeable> whole(
            m_sheet->getCellRangeByPosition(0, 0, m_box.EndColumn, m_box.EndRow), UNO_QUERY);
        if (!whole.is() || !whole->getIsMerged())
            return;
        for_cells_inside({m_box}, m_box, [&](sal_Int32 row, sal_Int32 column) {
            GridCell& cell = cell_at(row, column);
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

    /// The colours a cell is drawn in. A text whose portions carry colours of their own is drawn in them. (The signed
    /// colour cannot tell: it writes black and the automatic colour alike.)
    Colours colours_at(size_t i) const {
        const Block* format = block_at(i);
        Colours colours = format ? format->colours : Colours{};
        if (m_drawn_colour[i])
            colours.text = m_drawn_colour[i]->value_or(kMixedColour);
        return colours;
    }

    /// Marks the cells that a reader cannot see although the spreadsheet draws them: on a hidden sheet, in a row or
    /// column too small to show any text, or in the colour of their background.
    void mark_unseen() {
        if (!property<bool>(m_sheet, "IsVisible", true)) {
            for (GridCell& cell : m_result.cells)
                cell.hidden = true;
            return;
        }
        const Reference<css::table::XColumnRowRange> lines(m_query, UNO_QUERY_THROW);
        const Reference<css::container::XIndexAccess> rows(lines->getRows(), UNO_QUERY_THROW);
        const Reference<css::container::XIndexAccess> columns(lines->getColumns(), UNO_QUERY_THROW);
        std::vector<sal_Int32> widths(static_cast<size_t>(m_result.area.columns));
        for (size_t c = 0; c < widths.size(); ++c)
            widths[c] = property<sal_Int32>(columns->getByIndex(static_cast<sal_Int32>(c)).get<Reference<XInterface>>(),
                                            "Width", kWholePicture);
        for (size_t r = 0; r < static_cast<size_t>(m_result.area.rows); ++r) {
            const sal_Int32 height = property<sal_Int32>(
                rows->getByIndex(static_cast<sal_Int32>(r)).get<Reference<XInterface>>(), "Height", kWholePicture);
            for (size_t c = 0; c < widths.size(); ++c) {
                const size_t i = r * widths.size() + c;
                GridCell& cell = m_result.cells[i];
                const std::string& shown = cell.error ? cell.formula : cell.text;
                if (cell.hidden || shown.empty())
                    continue;
                const double font = cell.font.size.value_or(0.0F) * kHundredthsPerPoint;
                const Colours colours = colours_at(i);
                cell.hidden = widths[c] < kLeastShownWidth || height < std::max<double>(kLeastShownWidth, font / 2) ||
                              lost_on(colours.text, colours.background);
            }
        }
    }

    /// Everything else the area is drawn with, and what of it a seal made before did not cover.
    void read_drawn() {
        drawn::Sources sources{
            m_context,
            m_document,
            m_sheet,
            m_box,
            drawn::formats_of(m_sheet, m_box),
            m_formatted,
            condition_styles(m_sheet, m_box),
            walk::names_of(Reference<XPropertySet>(m_sheet->getCellRangeByPosition(0, 0, 1, 0), UNO_QUERY_THROW))};
        m_result.drawn = drawn::drawn_text(sources);
        // What cannot be told counts as uncovered: a seal made before then does not hold.
        try {
            m_result.uncovered = drawn::uncovered_by_earlier_seals(sources);
        } catch (const Exception&) {
            m_result.uncovered = "?";
        }
    }

    Reference<XComponentContext> m_context;
    Reference<css::sheet::XSpreadsheetDocument> m_document;
    Reference<css::sheet::XSpreadsheet> m_sheet;
    CellRangeAddress m_box;
    Reference<css::sheet::XCellRangesQuery> m_query;
    GridRange m_result;
    std::vector<Block> m_blocks;
    std::vector<int32_t> m_block_of;
    std::vector<CellRangeAddress> m_formatted;
    /// The colour that each text with formats of its own is drawn in; nothing where it mixes colours.
    std::vector<std::optional<std::optional<sal_Int32>>> m_drawn_colour;
    Reference<css::i18n::XBreakIterator> m_breaks;
};

}  // namespace

std::optional<GridRange> UnoCalcHost::range(const CellArea& area) {
    if (area.rows < 1 || area.columns < 1 || int64_t{area.rows} * area.columns > kLargestGridArea)
        return std::nullopt;
    try {
        return RangeReader(m_context, m_document, m_sheet, area).read();
    } catch (const Exception&) {
        return std::nullopt;
    }
}

}  // namespace eseal::office
