/*
 * Carries out on an open spreadsheet document what the seal code asks of its host: it reads the
 * used range and the shapes, selects cells, switches protection and the saved state, and keeps the
 * seal itself. The seal is a picture shape whose Description holds a marker followed by its
 * properties in base64; store writes that text, and is_seal and grid_seal_properties_of recognise
 * a seal by it. Cells are counted from 1 on the host's side and from 0 in the office API, so
 * used_range and select convert between the two. The methods that catch a UNO exception answer
 * with nothing or false, or leave the rest of their work undone.
 */
#include "uno_calc_host.h"

#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/drawing/XShapeDescriptor.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/util/XProtectable.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

#include <QBuffer>
#include <QImage>
#include <algorithm>

#include "common/base64.h"

namespace eseal::office {

using namespace css::uno;
using css::beans::XPropertySet;
using css::table::CellRangeAddress;
using rtl::OUString;

namespace {

/// The spreadsheet looks through a picture where it is wholly transparent: a click there reaches the cell below, which
/// it selects and offers its own menu for. The seal's transparent white is made as good as transparent instead, so
/// that every click inside the seal is the seal's. An empty picture, which a hidden seal shows, stays as it is.
Bytes hit_everywhere(const Bytes& png) {
    QImage image;
    // The empty check comes first, so an empty picture is never decoded. Data that does not load
    // as PNG is handed back unchanged too.
    if (png.empty() || !image.loadFromData(png.data(), static_cast<int>(png.size()), "PNG"))
        return png;
    // In this format each pixel is a QRgb with its colour not multiplied by its alpha, so the loop
    // below can read and write pixels directly as qRgba values.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Only alpha 0 is changed, to 1 of 255, which the eye cannot tell from nothing. Pixels
        // with any other alpha keep their value, so soft edges stay as drawn.
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) == 0)
                line[x] = qRgba(255, 255, 255, 1);
    }
    QByteArray drawn;
    QBuffer buffer(&drawn);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return png;
    return Bytes(drawn.begin(), drawn.end());
}

bool is_seal(const Reference<XInterface>& shape) {
    return utf8(property<OUString>(shape, "Description")).starts_with(kSealMarker);
}

// The seal is asked for first, because it carries a picture as well and could otherwise be counted
// among the ordinary pictures. A shape that does not state its type has an empty one here and
// falls through to kOtherShape.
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

// The office API gives the positions and sizes of shapes in hundredths of a millimetre.
float points(sal_Int32 hundredths) {
    return static_cast<float>(hundredths / kHundredthsPerPoint);
}

/// Protects or unprotects with the password. Protection that is already on counts only when the password lifts it: a
/// sheet protected with another one cannot take this one, and its seals must not believe that it has.
bool set_protection(const Reference<css::util::XProtectable>& protectable, const std::string& password, bool protect) {
    // Lifting the protection is the test of the password: a wrong one makes unprotect throw, so
    // protect is not reached, and the callers turn the exception into false. The state is read
    // again at the end, so the result tells what holds and not what was asked for.
    if (protectable->isProtected())
        protectable->unprotect(ustr(password));
    if (protect)
        protectable->protect(ustr(password));
    return protectable->isProtected() == protect;
}

// Throws when the document does not give its sheets by index, so it has to be called inside a try
// block.
Reference<css::container::XIndexAccess> sheets_of(const Reference<css::sheet::XSpreadsheetDocument>& document) {
    return {document->getSheets(), UNO_QUERY_THROW};
}

}  // namespace

std::optional<Bytes> grid_seal_properties_of(const Reference<XInterface>& shape) {
    const std::string description = utf8(property<OUString>(shape, "Description"));
    if (!description.starts_with(kSealMarker))
        return std::nullopt;
    // sizeof counts the closing zero of the marker, hence the 1 taken off: a marker of three
    // characters has size 4, and the base64 starts at index 3. This holds only while kSealMarker
    // is a character array; for a pointer, sizeof would give the size of the pointer.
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
        // true extends the cursor from the start it has just reached; with false it would shrink
        // to the last used cell alone.
        used->gotoEndOfUsedArea(true);
        const CellRangeAddress a =
            Reference<css::sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
        // The API's ends are inclusive and count from 0, while the result has a first cell from 1
        // and a count. StartRow 2 and EndRow 4 become first row 3 with 3 rows.
        return range({a.StartRow + 1, a.StartColumn + 1, a.EndRow - a.StartRow + 1, a.EndColumn - a.StartColumn + 1});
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
            // Each shape has a try of its own, so one that cannot be read leaves an empty entry
            // instead of ending the list. Entry i thus stays the shape at index i of the draw
            // page.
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
        // A document without a view has no controller; the query then throws and nothing is
        // selected.
        Reference<css::sheet::XSpreadsheetView> view(model->getCurrentController(), UNO_QUERY_THROW);
        view->setActiveSheet(m_sheet);
        // Takes left, top, right, bottom, so columns come before rows, with inclusive ends from 0.
        // First row 3 with 2 rows gives top 2 and bottom 3 + 2 - 2 = 3.
        Reference<css::view::XSelectionSupplier>(view, UNO_QUERY_THROW)
            ->select(Any(m_sheet->getCellRangeByPosition(area.first_column - 1, area.first_row - 1,
                                                         area.first_column + area.columns - 2,
                                                         area.first_row + area.rows - 2)));
    } catch (const Exception&) {
    }
}

// The first sheet answers for the whole workbook, as set_workbook_protection puts its password on
// every sheet; the document's own protection is not asked. A failed query counts as unprotected.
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

// The document comes first, then the sheets in order. It stops at the first that refuses, and
// whatever was changed before that keeps its new state.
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
    // A sheet that is already protected gives false, even with the same password, so true means
    // that this call put the protection on.
    return protectable.is() && !protectable->isProtected() && set_sheet_protection(m_sheet, password, true);
}

bool UnoCalcHost::IsWorkbookSaved() {
    Reference<css::util::XModifiable> modifiable(m_document, UNO_QUERY);
    // A document that cannot tell whether it was changed counts as saved.
    return !modifiable.is() || !modifiable->isModified();
}

void UnoCalcHost::set_saved(bool saved) {
    Reference<css::util::XModifiable> modifiable(m_document, UNO_QUERY);
    // This only sets the modified flag, the inverse of `saved`; nothing is written to disk.
    if (modifiable.is())
        modifiable->setModified(!saved);
}

void UnoCalcHost::store(const Bytes& properties, const Bytes& picture, PixelSize display) {
    try {
        Reference<XPropertySet> seal(m_seal, UNO_QUERY_THROW);
        // The marker has to come first, as the seal is recognised by how its description starts.
        // The properties are written before the picture, so they are kept even if a later step
        // throws.
        seal->setPropertyValue("Description", Any(ustr(kSealMarker + base64_encode(properties))));
        // When no graphic can be made of the bytes, the shape keeps the picture it has.
        if (const auto graphic = graphic_of(m_context, hit_everywhere(picture)); graphic.is())
            seal->setPropertyValue("Graphic", Any(graphic));
        // A width or height of 0 or less leaves the shape at its present size.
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
        // The shape is removed from the draw page of m_sheet, so the seal has to lie on that
        // sheet. m_seal still refers to the shape afterwards.
        Reference<css::drawing::XShapes>(supplier->getDrawPage(), UNO_QUERY_THROW)->remove(m_seal);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

void UnoCalcHost::set_movable(bool movable) {
    try {
        Reference<XPropertySet> seal(m_seal, UNO_QUERY_THROW);
        // Both flags are the inverse of `movable`: false sets both to true, so that the seal can
        // be neither dragged nor resized.
        seal->setPropertyValue("MoveProtect", Any(!movable));
        seal->setPropertyValue("SizeProtect", Any(!movable));
    } catch (const Exception&) {
    }
}

}  // namespace eseal::office
