/*
 * Stands in for the spreadsheet, so that seals can be tested without one. A FakeWorkbook holds the
 * sheets, and each FakeCalc is one seal's view of one sheet, so all seals of a workbook see each
 * other's changes and edits made by the test. The workbook is held by reference and must outlive
 * its seals. Protection and deletion can be refused as a spreadsheet would, and changes that need
 * saving clear the workbook's saved flag.
 */
#include "fake_calc.h"

#include <algorithm>

namespace support {

using namespace eseal;

// Only the text and the colour change. An existing cell keeps its font name and size, and also its
// error mark.
void FakeSheet::set(int row, int column, std::string text, int32_t colour) {
    GridCell& cell = at(row, column);
    cell.text = std::move(text);
    cell.font.colour = colour;
}

void FakeSheet::set_error(int row, int column, std::string formula) {
    GridCell& cell = at(row, column);
    cell.error = true;
    cell.text = "#DIV/0!";
    cell.formula = std::move(formula);
}

GridCell& FakeSheet::at(int row, int column) {
    // Asking for a cell creates it, so even a look at an unset one can widen the used range. The
    // default font goes to new cells only, which keeps the edits of an existing one.
    auto [found, added] = cells.try_emplace({row, column});
    if (added)
        found->second.font = {0, "宋体", 11.0F};
    return found->second;
}

FakeCalc::FakeCalc(FakeWorkbook& workbook, size_t sheet) : m_workbook(workbook), m_sheet(sheet) {
    static int made = 0;
    // The number runs on through the whole process, so no two seals share a name, even in
    // different workbooks. Deletion relies on this, as it finds the shape by its name.
    m_shape = "印章 " + std::to_string(++made);
    this->sheet().shapes.push_back({kSealShape, m_shape, 90, 90, 200, 100});
}

// The smallest rectangle around all cells that were set. An empty sheet reports the single cell at
// row 1, column 1.
std::optional<GridRange> FakeCalc::used_range() {
    const auto& cells = sheet().cells;
    if (cells.empty())
        return range({1, 1, 1, 1});
    // The map is ordered by row and then by column, so the first entry has the smallest row but
    // not necessarily the smallest column. The loop has to compare all four sides.
    int top = cells.begin()->first.first, bottom = top, left = cells.begin()->first.second, right = left;
    for (const auto& [place, cell] : cells) {
        top = std::min(top, place.first);
        bottom = std::max(bottom, place.first);
        left = std::min(left, place.second);
        right = std::max(right, place.second);
    }
    return range({top, left, bottom - top + 1, right - left + 1});
}

std::optional<GridRange> FakeCalc::range(const CellArea& area) {
    // The product is formed in 64 bits, as two large int counts would overflow. The check comes
    // before the cells are copied, so an oversized area costs no memory.
    if (int64_t{area.rows} * area.columns > kLargestGridArea)
        return std::nullopt;
    GridRange range{area, {}};
    // Cells are listed row by row, and those never set are filled in, so the list has exactly rows
    // times columns entries.
    for (int r = area.first_row; r < area.first_row + area.rows; ++r) {
        for (int c = area.first_column; c < area.first_column + area.columns; ++c) {
            const auto found = sheet().cells.find({r, c});
            range.cells.push_back(found != sheet().cells.end() ? found->second
                                                               : GridCell{{}, false, {}, m_workbook.default_font});
        }
    }
    return range;
}

std::optional<std::vector<std::optional<GridShape>>> FakeCalc::shapes() {
    // Each shape is wrapped in an optional because the interface allows unreadable objects. This
    // fake has none.
    std::vector<std::optional<GridShape>> shapes(sheet().shapes.begin(), sheet().shapes.end());
    return shapes;
}

bool FakeCalc::set_workbook_protection(const std::string& password, bool protect) {
    // The spreadsheet refuses a wrong password at the first sheet that has another one; a sheet protected already
    // keeps its protection only under this password.
    for (FakeSheet& s : m_workbook.sheets) {
        // Sheets are handled in order, so a refusal leaves those before it changed and the
        // workbook's own flags untouched.
        if (s.is_protected && s.password != password)
            return false;
        s.is_protected = protect;
        s.password = protect ? password : std::string();
    }
    m_workbook.structure_protected = protect;
    m_workbook.saved = false;
    return true;
}

bool FakeCalc::protect_sheet(const std::string& password) {
    // Unlike the call for the whole workbook, this one refuses a protected sheet even under the
    // same password.
    if (sheet().is_protected)
        return false;
    sheet().is_protected = true;
    sheet().password = password;
    return true;
}

void FakeCalc::store(const Bytes& stored, const Bytes& drawn, PixelSize) {
    properties = stored;
    picture = drawn;
    // A stored seal counts as an unsaved change, which lets a test tell whether an action wrote
    // anything.
    m_workbook.saved = false;
}

bool FakeCalc::DeleteSealObject() {
    if (refuse_deletion)
        return false;
    deleted = true;
    std::erase_if(sheet().shapes, [&](const GridShape& s) { return s.name == m_shape; });
    return true;
}

}  // namespace support
