#pragma once

#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>

#include <set>

#include "eseal/calc_host.h"
#include "uno_common.h"

namespace eseal::office {

/// Hundredths of a millimetre beyond the size of any picture or cell: a metre.
constexpr sal_Int32 kWholePicture = 100000;

/// The seal's properties kept in a shape's description; nothing for a shape that is no seal.
std::optional<Bytes> grid_seal_properties_of(const Reference<css::uno::XInterface>& shape);

/// The colours a cell is drawn in, 0xRRGGBB: -1 for the automatic text colour or a transparent background, -2 for
/// a text of several colours.
struct Colours {
    sal_Int32 text = -1;
    sal_Int32 background = -1;
};
constexpr sal_Int32 kMixedColour = -2;

/// What the conditional formats that meet `box` test and apply, in the terms of the box; empty when none meets it.
std::string conditions_text(const Reference<css::sheet::XSpreadsheetDocument>& document,
                            const Reference<css::sheet::XSpreadsheet>& sheet, const css::table::CellRangeAddress& box);

/// The styles that the conditional formats meeting `box` apply.
std::set<rtl::OUString> condition_styles(const Reference<css::sheet::XSpreadsheet>& sheet,
                                         const css::table::CellRangeAddress& box);

/// A seal's picture on a sheet of a spreadsheet document of the office suite. Cells are read by blocks: the texts of
/// the cells that hold something, the formulas of the cells that hold errors, and the fonts of the blocks that share
/// one format.
class UnoCalcHost final : public CalcHost {
public:
    UnoCalcHost(const Reference<css::uno::XComponentContext>& context,
                const Reference<css::sheet::XSpreadsheetDocument>& document,
                const Reference<css::sheet::XSpreadsheet>& sheet, const Reference<css::drawing::XShape>& seal);

    const Reference<css::drawing::XShape>& seal() const { return m_seal; }
    const Reference<css::sheet::XSpreadsheet>& sheet() const { return m_sheet; }

    const void* workbook() const override { return m_document.get(); }
    std::string GetWorkbookFullName() override;
    std::optional<GridRange> used_range() override;
    std::optional<GridRange> range(const CellArea& area) override;
    std::optional<std::vector<std::optional<GridShape>>> shapes() override;
    void select(const CellArea& area) override;
    bool IsWorkbookProtected() override;
    bool set_workbook_protection(const std::string& password, bool protect) override;
    bool protect_sheet(const std::string& password) override;
    bool IsWorkbookSaved() override;
    void set_saved(bool saved) override;
    void store(const Bytes& properties, const Bytes& picture, PixelSize display) override;
    void set_tip(const std::string& text) override { m_tip = text; }
    void SetSealObjectVisible(bool visible) override;
    bool object_visible() override;
    bool DeleteSealObject() override;
    void set_movable(bool movable) override;

private:
    Reference<css::uno::XComponentContext> m_context;
    Reference<css::sheet::XSpreadsheetDocument> m_document;
    Reference<css::sheet::XSpreadsheet> m_sheet;
    Reference<css::drawing::XShape> m_seal;
    std::string m_tip;
};

/// Whether the first sheet's contents are protected, and protecting or unprotecting the structure and every sheet.
bool workbook_protected(const Reference<css::sheet::XSpreadsheetDocument>& document);
bool set_sheet_protection(const Reference<css::sheet::XSpreadsheet>& sheet, const std::string& password, bool protect);

}  // namespace eseal::office
