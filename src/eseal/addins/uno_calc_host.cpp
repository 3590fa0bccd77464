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
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/util/XProtectable.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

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

/// The font of a cell's text that carries formats of its own: a value that its portions mix is nothing. A portion
/// that shows no character changes nothing.
CellFont text_font(const Reference<css::text::XText>& text, CellFont font) {
    bool first = true;
    const auto merge = [&](auto& kept, const auto& value) {
        if (first)
            kept = value;
        else if (kept != value)
            kept.reset();
    };
    const Reference<css::container::XEnumeration> paragraphs =
        Reference<css::container::XEnumerationAccess>(text, UNO_QUERY_THROW)->createEnumeration();
    while (paragraphs->hasMoreElements()) {
        const Reference<css::container::XEnumeration> portions =
            Reference<css::container::XEnumerationAccess>(paragraphs->nextElement(), UNO_QUERY_THROW)
                ->createEnumeration();
        while (portions->hasMoreElements()) {
            const Reference<css::text::XTextRange> portion(portions->nextElement(), UNO_QUERY_THROW);
            if (portion->getString().isEmpty())
                continue;
            const Reference<XPropertySet> properties(portion, UNO_QUERY_THROW);
            const auto colour = uniform<sal_Int32>(properties, "CharColor");
            const auto name = uniform<OUString>(properties, "CharFontName");
            merge(font.colour, colour ? std::optional(seal_colour(*colour)) : std::nullopt);
            merge(font.name, name ? std::optional(utf8(*name)) : std::nullopt);
            merge(font.size, uniform<float>(properties, "CharHeight"));
            first = false;
        }
    }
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

std::string UnoCalcHost::full_name() {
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

        // The fonts, by the blocks of cells that share one format.
        Reference<css::sheet::XCellFormatRangesSupplier> formats(block, UNO_QUERY_THROW);
        const Reference<css::container::XIndexAccess> format_blocks = formats->getCellFormatRanges();
        for (sal_Int32 i = 0; i < format_blocks->getCount(); ++i) {
            const Reference<XPropertySet> properties(format_blocks->getByIndex(i), UNO_QUERY_THROW);
            const CellRangeAddress a =
                Reference<css::sheet::XCellRangeAddressable>(properties, UNO_QUERY_THROW)->getRangeAddress();
            const auto colour = uniform<sal_Int32>(properties, "CharColor");
            const auto name = uniform<OUString>(properties, "CharFontName");
            const CellFont font{colour ? std::optional(seal_colour(*colour)) : std::nullopt,
                                name ? std::optional(utf8(*name)) : std::nullopt,
                                uniform<float>(properties, "CharHeight")};
            for_cells_inside({a}, box, [&](sal_Int32 row, sal_Int32 column) { cell_at(row, column).font = font; });
        }

        // The displayed texts of the cells that hold something; the formulas of those that hold an error.
        Reference<css::sheet::XCellRangesQuery> query(block, UNO_QUERY_THROW);
        using namespace css::sheet::CellFlags;
        const auto filled = addresses(query->queryContentCells(VALUE | DATETIME | STRING | FORMULA));
        for_cells_inside(filled, box, [&](sal_Int32 row, sal_Int32 column) {
            cell_at(row, column).text =
                utf8(Reference<css::text::XText>(sheet_cell(row, column), UNO_QUERY_THROW)->getString());
        });
        // A cell's format says one font, but a text can carry formats of its own over some of its characters; only
        // such texts are read by their portions.
        const auto formatted = addresses(query->queryContentCells(FORMATTED));
        for_cells_inside(formatted, box, [&](sal_Int32 row, sal_Int32 column) {
            GridCell& cell = cell_at(row, column);
            cell.font = text_font(Reference<css::text::XText>(sheet_cell(row, column), UNO_QUERY_THROW), cell.font);
        });
        const auto errors = addresses(query->queryFormulaCells(css::sheet::FormulaResult::ERROR));
        for_cells_inside(errors, box, [&](sal_Int32 row, sal_Int32 column) {
            GridCell& cell = cell_at(row, column);
            cell.error = true;
            cell.formula = utf8(sheet_cell(row, column)->getFormula());
        });
        return result;
    } catch (const Exception&) {
        return std::nullopt;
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

bool UnoCalcHost::is_protected() {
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

bool UnoCalcHost::saved() {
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

void UnoCalcHost::set_visible(bool visible) {
    try {
        Reference<XPropertySet>(m_seal, UNO_QUERY_THROW)->setPropertyValue("Visible", Any(visible));
    } catch (const Exception&) {
    }
}

bool UnoCalcHost::object_visible() {
    return property<bool>(m_seal, "Visible", true);
}

bool UnoCalcHost::delete_seal() {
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
