#pragma once

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>

#include <set>
#include <string>
#include <vector>

#include "uno_common.h"

/// What the spreadsheet draws the cells of a range with, besides their texts: every property of their formats, of the
/// texts that carry formats of their own, of their rows and columns, of the sheet, of its page style and of the styles
/// that conditional formats apply, each read by walking its property set; the notes on the cells; the print ranges.
/// Only the properties named below are not read: they cannot change what is drawn, or are signed in another form.
namespace eseal::office::drawn {

/// Properties of a block of cells that are not read. How a chart reads the area, where the block stands and how large
/// it is (the spreadsheet splits an area into blocks as it pleases), the name of its style (what the style sets is read
/// as the block's own properties), the number the spreadsheet gives its format, what a cell accepts as input in the
/// forms other than its own (covered as `Validation`, with the help and the error message it shows), attributes kept
/// only for other programs, and the conditional formats (signed with the conditions) are not drawn. The number format
/// is read as the format's own properties, as its key is a number that each workbook gives anew.
extern const std::set<std::string> kNotDrawn;

/// The cells of a range that share one format, and where they lie on the sheet.
struct FormatBlock {
    Reference<css::beans::XPropertySet> properties;
    std::vector<css::table::CellRangeAddress> addresses;
};

/// The formats of the cells of `box`, each once, however many blocks the spreadsheet splits the cells of one format
/// into.
std::vector<FormatBlock> formats_of(const Reference<css::sheet::XSpreadsheet>& sheet,
                                    const css::table::CellRangeAddress& box);

/// What is read of a range.
struct Sources {
    Reference<css::uno::XComponentContext> context;
    Reference<css::sheet::XSpreadsheetDocument> document;
    Reference<css::sheet::XSpreadsheet> sheet;
    css::table::CellRangeAddress box;
    std::vector<FormatBlock> blocks;
    /// The cells of the range whose texts carry formats of their own.
    std::vector<css::table::CellRangeAddress> formatted;
    /// The styles that the conditional formats over the range apply.
    std::set<rtl::OUString> condition_styles;
    /// The names of the properties of an area of cells: those of its blocks that are read.
    std::set<std::string> of_areas;
};

/// The words for all of it; the same for the same range drawn the same, however the spreadsheet splits it in blocks.
std::string drawn_text(const Sources& sources);

/// What the cells of the range hold that a seal made before the walk did not cover, as the names of the properties
/// set otherwise than in the Default cell style, separated by ","; empty when nothing. Such a seal covered the texts,
/// their colours, fonts and sizes, the cells hidden or unseen, the conditional formats, and of the rest only what
/// cannot change what a reader reads: bold and italic, borders along the cell, the background (against the text's
/// colour), alignment other than repeating the text, and the font's family, character set, pitch, style name and
/// language. A number format with a colour of its own ("NumberFormat") and any drawing object but the seals laid over
/// the range ("Shape", "FormControl") and a note on its cells ("Note") are uncovered too.
std::string uncovered_by_earlier_seals(const Sources& sources);

}  // namespace eseal::office::drawn
