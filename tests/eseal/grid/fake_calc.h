#pragma once

#include <map>

#include "eseal/calc_host.h"

namespace support {

/// A sheet: cells by row and column, and drawing objects in their order.
struct FakeSheet {
    std::map<std::pair<int, int>, eseal::GridCell> cells;
    std::vector<eseal::GridShape> shapes;
    bool is_protected = false;
    std::string password;

    void set(int row, int column, std::string text, int32_t colour = 0);
    void set_error(int row, int column, std::string formula);
    eseal::GridCell& at(int row, int column);
};

/// A workbook as the seals see it.
struct FakeWorkbook {
    std::string full_name = "/home/张三/b.ods";
    std::vector<FakeSheet> sheets = std::vector<FakeSheet>(3);
    bool structure_protected = false;
    bool saved = true;
    /// What an empty cell shows of its font.
    eseal::CellFont default_font{0, "宋体", 11.0F};
};

/// One seal's object on a sheet of a FakeWorkbook. It joins the sheet's drawing objects as a seal.
class FakeCalc final : public eseal::CalcHost {
public:
    FakeCalc(FakeWorkbook& workbook, size_t sheet);

    Bytes properties;
    Bytes picture;
    std::string tip;
    bool visible = true;
    bool movable = true;
    bool deleted = false;
    /// The spreadsheet refuses to remove the seal's object.
    bool refuse_deletion = false;
    std::vector<eseal::CellArea> selections;

    const void* workbook() const override { return &m_workbook; }
    std::string GetWorkbookFullName() override { return m_workbook.full_name; }
    std::optional<eseal::GridRange> used_range() override;
    std::optional<eseal::GridRange> range(const eseal::CellArea& area) override;
    std::optional<std::vector<std::optional<eseal::GridShape>>> shapes() override;
    void select(const eseal::CellArea& area) override { selections.push_back(area); }
    bool IsWorkbookProtected() override { return m_workbook.sheets.front().is_protected; }
    bool set_workbook_protection(const std::string& password, bool protect) override;
    bool protect_sheet(const std::string& password) override;
    bool IsWorkbookSaved() override { return m_workbook.saved; }
    void set_saved(bool saved) override { m_workbook.saved = saved; }
    void store(const Bytes& stored, const Bytes& drawn, eseal::PixelSize) override;
    void set_tip(const std::string& text) override { tip = text; }
    void SetSealObjectVisible(bool shown) override { visible = shown; }
    bool object_visible() override { return visible; }
    bool DeleteSealObject() override;
    void set_movable(bool on) override { movable = on; }

private:
    FakeSheet& sheet() { return m_workbook.sheets[m_sheet]; }

    FakeWorkbook& m_workbook;
    size_t m_sheet;
    std::string m_shape;
};

}  // namespace support
