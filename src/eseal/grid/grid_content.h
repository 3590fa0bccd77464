#pragma once

#include "eseal/calc_host.h"

/// The texts that a spreadsheet seal signs, read from its host in one fixed way. Verification reads them again and
/// compares byte for byte, so each layout below is kept exactly, quirks included: the header names its counts in a
/// muddled order, shapes are numbered from 2, and nothing separates the rows. All results are GBK.
namespace eseal::grid_content {

/// The texts of a range, and whether a cell without an error shows any text.
struct RangeText {
    std::string text;
    bool found_text = false;
};

/// The forms of a range's text: the one a seal now signs, which ends in what the spreadsheet draws the range with,
/// and the one of seals made before, which lacks that.
enum class Form { kDrawn, kEarlier };

/// Starts the list of the cells of a range that the spreadsheet does not show. Its first byte stands in no cell's
/// text, so no text can pass for such a list.
constexpr char kHiddenLabel[] = "\x01HIDDEN:";
/// Starts what the conditional formats over a range test and apply, after the list of hidden cells. The escape reads
/// as the byte 1C followed by "ONDITIONS:", which is what stored seals hold; it stands in no cell's text either.
constexpr char kConditionsLabel[] = "\x01CONDITIONS:";
static_assert(kConditionsLabel[0] == '\x1C' && kConditionsLabel[1] == 'O');
/// Starts what else the spreadsheet draws the range with, last: the byte 01 and "DRAWN:".
constexpr char kDrawnLabel[] =
    "\x01"
    "DRAWN:";

/// "RowBegin:%d,Count:%d,ColumnBegin:%d,Count:%d;" with first row, first column, row count and column count, then a
/// tab, the cell's text, ":" and "colour,name,size;" for each cell. An error cell gives its formula. A text drawn in
/// more than one script adds ",name,size" for each further script before the ";". Where cells are hidden, the label
/// and "start,count;" in hexadecimal for each run of them, counted from 0, follow; where conditional formats meet the
/// range, their label and the host's words for them follow: a range that hides nothing and has no conditional format
/// reads as it always did. In the drawn form, the drawn label and the host's words for what else it draws the range
/// with come last.
RangeText ReadRangeText(const GridRange& range, Form form = Form::kDrawn);

/// The sheet's content: the range text of its used range, or empty when no cell shows text.
std::string ReadSheetContent(const GridRange& used, Form form = Form::kDrawn);

/// "ShapeCount:%d\r\n" and one entry for each drawing object that is neither a seal nor, from version 2 on, a form
/// control. Objects that cannot be read are left out of the entries but still counted.
std::string ReadShapesText(const std::vector<std::optional<GridShape>>& shapes, int version);

/// Whether a seal of an earlier release still matches its sheet's shapes: the SHA-1 digest of the shapes text equals
/// the first 20 kept bytes. False when fewer are kept.
bool CheckShapesHash(std::string_view shapes_text, const Bytes& kept);

/// A range address "first row:row count;first column:column count", all four present and not empty. Nothing when a
/// part is missing.
std::optional<CellArea> parse_address(std::string_view address);
std::string format_address(const CellArea& area);

/// The spreadsheet's A1 style: column 1 is A, 26 Z, 27 AA.
std::string column_letters(int column);
std::string cell_reference(int row, int column);

/// The block that a spreadsheet seal signs, around the workbook's content.
inline std::string signed_content(std::string_view workbook_content) {
    return "1:;2:" + std::string(workbook_content) + ";3:";
}

}  // namespace eseal::grid_content
