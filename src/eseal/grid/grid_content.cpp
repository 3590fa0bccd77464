/*
 * Writes the contents of a spreadsheet range and the shapes on a sheet as text in a fixed form,
 * which sealing and checking must reproduce byte for byte. ReadRangeText() puts together the area,
 * the cells with their fonts, the hidden runs and the optional parts, in that order;
 * ReadSheetContent() builds on it. Shapes get a text of their own, which CheckShapesHash()
 * compares with a kept digest. The remaining functions convert areas and cell positions to and
 * from their written form.
 */
#include "grid_content.h"

#include <algorithm>
#include <charconv>

#include "crypto/digest.h"
#include "platform/text.h"

namespace eseal::grid_content {
namespace {

std::string script_font_text(const std::optional<std::string>& name, std::optional<float> size) {
    return platform::to_gbk(name.value_or(std::string())) + "," +
           platform::fixed_point(static_cast<double>(size.value_or(0.0F)), 2);
}

// Writes the colour, the name and the size, then a name and size for each other script, all parted
// by commas and closed by a semicolon.
std::string font_text(const CellFont& font) {
    // Mixed values are written as the spreadsheet's Null: no colour, no name, no size.
    std::string text = platform::formatted("%ld,", static_cast<long>(font.colour.value_or(0))) +
                       script_font_text(font.name, font.size);
    for (const ScriptFont& other : font.other_scripts)
        text += "," + script_font_text(other.name, other.size);
    return text + ";";
}

// Hidden cells are written as runs of start and length in hexadecimal, counted from 0 in the order
// of the range. If cells 1, 2 and 10 are hidden, the runs are "1,2;a,1;".
std::string hidden_cells(const std::vector<GridCell>& cells) {
    std::string runs;
    for (size_t i = 0; i < cells.size();) {
        if (!cells[i].hidden) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < cells.size() && cells[i].hidden)
            ++i;
        runs += platform::formatted("%zx,%zx;", start, i - start);
    }
    // With no hidden cell the label is left out too, so the text has no trace of this part.
    return runs.empty() ? runs : kHiddenLabel + runs;
}

// Measures have six decimals, and nothing follows the type number: the next entry is joined
// straight to it.
std::string shape_entry(int number, const GridShape& shape) {
    return platform::formatted("No.%d;Name:", number) + platform::to_gbk(shape.name) +
           ";Height:" + platform::fixed_point(shape.height, 6) + ";Width:" + platform::fixed_point(shape.width, 6) +
           ";Left:" + platform::fixed_point(shape.left, 6) + ";Top:" + platform::fixed_point(shape.top, 6) +
           platform::formatted(";Type:%d", shape.type);
}

/// A decimal number that fills the whole text.
std::optional<int> whole_number(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that does not fit, so the end is compared as well:
    // "12x" and " 12" are refused, as is a number too large for int. A minus sign is accepted, and
    // parse_address() turns such values down itself.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace

RangeText ReadRangeText(const GridRange& range, Form form) {
    const CellArea& a = range.area;
    RangeText result;
    // The labels do not match the numbers after them; stored seals depend on exactly this.
    result.text = platform::formatted("RowBegin:%d,Count:%d,ColumnBegin:%d,Count:%d;", a.first_row, a.first_column,
                                      a.rows, a.columns);
    for (const GridCell& cell : range.cells) {
        // A cell in error is represented by its formula, and it does not count as found text.
        const std::string& shown = cell.error ? cell.formula : cell.text;
        if (!cell.error && !cell.text.empty())
            result.found_text = true;
        result.text += "\t" + platform::to_gbk(shown) + ":" + font_text(cell.font);
    }
    result.text += hidden_cells(range.cells);
    if (!range.conditions.empty())
        result.text += kConditionsLabel + platform::to_gbk(range.conditions);
    // The drawn part depends on the form asked for, so the same range can have two different
    // texts.
    if (form == Form::kDrawn && !range.drawn.empty())
        result.text += kDrawnLabel + platform::to_gbk(range.drawn);
    return result;
}

std::string ReadSheetContent(const GridRange& used, Form form) {
    RangeText read = ReadRangeText(used, form);
    // The text itself is never empty, as it starts with the area, so found_text decides. A sheet
    // with nothing but errors, hidden cells or conditions gives an empty string.
    return read.found_text ? std::move(read.text) : std::string();
}

std::string ReadShapesText(const std::vector<std::optional<GridShape>>& shapes, int version) {
    int number = 1;
    int skipped = 0;
    std::string entries;
    for (const auto& shape : shapes) {
        if (!shape)
            continue;
        // Form controls are left out from version 2 on; for version 1 they are listed and counted,
        // so a text must be rebuilt with the version it was first made with.
        if (shape->type == kSealShape || (shape->type == kFormControl && version >= 2)) {
            ++skipped;
            continue;
        }
        // The number is raised before use, so the first entry is No.2, and shapes that are passed
        // over use up no number.
        entries += shape_entry(++number, *shape);
    }
    // A shape that could not be read has no entry but is still counted. A seal, an unread shape
    // and a picture give ShapeCount:2 and one entry.
    return platform::formatted("ShapeCount:%d\r\n", static_cast<int>(shapes.size()) - skipped) + entries;
}

bool CheckShapesHash(std::string_view shapes_text, const Bytes& kept) {
    constexpr size_t kDigestSize = 20;
    // Guards the comparison below, which reads 20 bytes from the kept value. Bytes after those are
    // not looked at.
    if (kept.size() < kDigestSize)
        return false;
    const Bytes digest = crypto::Digest(crypto::Hash::kSha1).update(shapes_text).value();
    return digest.size() == kDigestSize && std::equal(digest.begin(), digest.end(), kept.begin());
}

// Reads first row, rows, first column and columns, so "3:2;5:4" is two rows from row 3 and four
// columns from column 5. The separators are looked for one after the other, and a stray one ends
// up inside a number, which whole_number() refuses.
std::optional<CellArea> parse_address(std::string_view address) {
    const size_t colon = address.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const std::string_view rest = address.substr(colon + 1);
    const size_t semicolon = rest.find(';');
    if (semicolon == std::string_view::npos)
        return std::nullopt;
    const std::string_view columns = rest.substr(semicolon + 1);
    const size_t second_colon = columns.find(':');
    if (second_colon == std::string_view::npos)
        return std::nullopt;
    const auto first_row = whole_number(address.substr(0, colon));
    const auto rows = whole_number(rest.substr(0, semicolon));
    const auto first_column = whole_number(columns.substr(0, second_colon));
    const auto column_count = whole_number(columns.substr(second_colon + 1));
    // An area outside the sheet names no cell at all.
    if (!first_row || !rows || !first_column || !column_count || *first_row < 1 || *first_column < 1 || *rows < 1 ||
        *column_count < 1)
        return std::nullopt;
    return CellArea{*first_row, *first_column, *rows, *column_count};
}

// The reverse of parse_address(). The counts stand beside their first row and column here, unlike
// the order of the fields in CellArea.
std::string format_address(const CellArea& area) {
    return platform::formatted("%d:%d;%d:%d", area.first_row, area.rows, area.first_column, area.columns);
}

std::string column_letters(int column) {
    std::string letters;
    // Letters count from 1 with no zero, hence the n - 1. Column 28 gives B from 27 % 26 and
    // leaves 1, which gives A, so "AB"; column 26 is "Z". A column below 1 gives an empty string.
    for (int n = column; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters;
}

std::string cell_reference(int row, int column) {
    return column_letters(column) + std::to_string(row);
}

}  // namespace eseal::grid_content
