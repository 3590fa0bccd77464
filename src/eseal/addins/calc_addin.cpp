// The spreadsheet's half of the office extension: its toolbar and menu commands, the open-time report, the seals'
// context menu and their methods for scripts. Every call arrives on the office suite's user-interface thread.

#include <algorithm>
#include <com/sun/star/awt/EnhancedMouseEvent.hpp>
#include <com/sun/star/awt/MouseButton.hpp>
#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/awt/XEnhancedMouseClickHandler.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XEnhancedMouseClickBroadcaster.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/ui/ContextMenuInterceptorAction.hpp>
#include <com/sun/star/ui/XContextMenuInterception.hpp>
#include <com/sun/star/ui/XContextMenuInterceptor.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/util/XProtectable.hpp>
#include <com/sun/star/view/DocumentZoomType.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>
#include <cppuhelper/implbase1.hxx>
#include <cppuhelper/implbase2.hxx>
#include <map>
#include <rtl/ref.hxx>

#include "addin_shared.h"
#include "eseal/debug_log.h"
#include "eseal/grid_sealer.h"
#include "eseal/protected_password.h"
#include "open_documents.h"
#include "platform/text.h"
#include "uno_calc_host.h"

namespace eseal::office {
namespace {

using namespace css::uno;
using css::beans::XPropertySet;
using css::sheet::XSpreadsheet;
using css::sheet::XSpreadsheetDocument;
using rtl::OUString;

constexpr char kScriptingName[] = "vemo.seal.GridSealer";
constexpr char kErrorCaption[] = "错误信息";
constexpr char kSealNamePrefix[] = "VEMOGridSealer";
/// Where a new sample stands from its cell's corner, in hundredths of a millimetre.
constexpr sal_Int32 kSampleOffset = 200;

struct GridEntry {
    GridEntry(const Reference<XComponentContext>& context, const Reference<XSpreadsheetDocument>& document,
              const Reference<XSpreadsheet>& sheet, const Reference<css::drawing::XShape>& seal)
        : host(context, document, sheet, seal), sealer(host, seal_ui()) {}
    UnoCalcHost host;
    GridSealer sealer;
};
using Entries = std::vector<std::unique_ptr<GridEntry>>;

/// The seals of each open spreadsheet document, in the order of its sheets and their drawing objects.
class Workbooks {
public:
    static Workbooks& instance() {
        static Workbooks workbooks;
        return workbooks;
    }

    /// Finds the seals of a workbook when it is first met, and draws them from their own pictures.
    Entries& seals_of(const Reference<XComponentContext>& context, const Reference<XSpreadsheetDocument>& document);
    GridEntry* entry_of(const Reference<XSpreadsheetDocument>& document, const Reference<XInterface>& shape);
    GridEntry& add(const Reference<XComponentContext>& context, const Reference<XSpreadsheetDocument>& document,
                   const Reference<XSpreadsheet>& sheet, const Reference<css::drawing::XShape>& seal);
    /// Drops the entries whose shape has left its sheet.
    void prune(const Reference<XSpreadsheetDocument>& document);

private:
    OpenDocuments<GridEntry> m_workbooks;
};

Reference<css::container::XIndexAccess> draw_page(const Reference<XSpreadsheet>& sheet) {
    return {Reference<css::drawing::XDrawPageSupplier>(sheet, UNO_QUERY_THROW)->getDrawPage(), UNO_QUERY_THROW};
}

std::string shape_name(const Reference<XInterface>& shape) {
    Reference<css::container::XNamed> named(shape, UNO_QUERY);
    return named.is() ? utf8(named->getName()) : std::string();
}

/// The shape under the pointer when a context menu opens: the selection when it is one drawing object.
Reference<XInterface> selected_shape(const Reference<XSpreadsheetDocument>& document,
                                     Reference<css::view::XSelectionSupplier> view) {
    if (!view.is())
        view.set(Reference<css::frame::XModel>(document, UNO_QUERY_THROW)->getCurrentController(), UNO_QUERY);
    Reference<XInterface> selected;
    if (view.is())
        selected.set(view->getSelection(), UNO_QUERY);
    Reference<css::drawing::XShapes> shapes(selected, UNO_QUERY);
    if (shapes.is() && shapes->getCount() == 1)
        selected.set(shapes->getByIndex(0), UNO_QUERY);
    return selected;
}

/// Replaces the spreadsheet's context menu over a seal by the seal's own, once the event is over. A right click on a
/// seal that is not selected leaves the cell selected, and would bring the cell's menu: the press tells which object
/// lies under the pointer.
class GridSealMenu final
    : public cppu::WeakImplHelper2<css::ui::XContextMenuInterceptor, css::awt::XEnhancedMouseClickHandler> {
public:
    GridSealMenu(const Reference<XComponentContext>& context, const Reference<XSpreadsheetDocument>& document)
        : m_context(context), m_document(document) {}

    sal_Bool SAL_CALL mousePressed(const css::awt::EnhancedMouseEvent& event) override {
        m_pressed.clear();
        if (event.Buttons == css::awt::MouseButton::RIGHT && grid_seal_properties_of(event.Target))
            m_pressed = event.Target;
        return true;
    }
    sal_Bool SAL_CALL mouseReleased(const css::awt::EnhancedMouseEvent&) override { return true; }
    void SAL_CALL disposing(const css::lang::EventObject&) override { m_pressed.clear(); }

    css::ui::ContextMenuInterceptorAction SAL_CALL
    notifyContextMenuExecute(const css::ui::ContextMenuExecuteEvent& event) override {
        Reference<XInterface> selected;
        try {
            selected = selected_shape(m_document, event.Selection);
        } catch (const Exception&) {
            return css::ui::ContextMenuInterceptorAction_IGNORED;
        }
        // The seal just pressed, when the selection is no seal; a menu asked for from the keyboard has none.
        if (!grid_seal_properties_of(selected) && m_pressed.is())
            selected = m_pressed;
        m_pressed.clear();
        if (!grid_seal_properties_of(selected) || !Workbooks::instance().entry_of(m_document, selected))
            return css::ui::ContextMenuInterceptorAction_IGNORED;
        run_later(m_context, [context = m_context, document = m_document, selected] {
            serve_dialogs(context);
            if (GridEntry* entry = Workbooks::instance().entry_of(document, selected))
                entry->sealer.OnContextMenu();
            Workbooks::instance().prune(document);
        });
        return css::ui::ContextMenuInterceptorAction_CANCELLED;
    }

private:
    Reference<XComponentContext> m_context;
    Reference<XSpreadsheetDocument> m_document;
    Reference<XInterface> m_pressed;
};

Entries& Workbooks::seals_of(const Reference<XComponentContext>& context,
                             const Reference<XSpreadsheetDocument>& document) {
    if (Entries* known = m_workbooks.find(document))
        return *known;
    Entries& seals = m_workbooks.start(document);
    Reference<css::frame::XModel> model(document, UNO_QUERY_THROW);
    const rtl::Reference<GridSealMenu> menu = new GridSealMenu(context, document);
    if (Reference<css::ui::XContextMenuInterception> menus(model->getCurrentController(), UNO_QUERY); menus.is())
        menus->registerContextMenuInterceptor(Reference<css::ui::XContextMenuInterceptor>(menu.get()));
    if (Reference<css::sheet::XEnhancedMouseClickBroadcaster> input(model->getCurrentController(), UNO_QUERY);
        input.is())
        input->addEnhancedMouseClickHandler(Reference<css::awt::XEnhancedMouseClickHandler>(menu.get()));

    const bool was_saved = !Reference<css::util::XModifiable>(document, UNO_QUERY_THROW)->isModified();
    const Reference<css::container::XIndexAccess> sheets(document->getSheets(), UNO_QUERY_THROW);
    for (sal_Int32 s = 0; s < sheets->getCount(); ++s) {
        const Reference<XSpreadsheet> sheet(sheets->getByIndex(s), UNO_QUERY_THROW);
        const auto page = draw_page(sheet);
        for (sal_Int32 i = 0; i < page->getCount(); ++i) {
            const Reference<css::drawing::XShape> shape(page->getByIndex(i), UNO_QUERY);
            const auto stored = grid_seal_properties_of(shape);
            if (!stored)
                continue;
            auto& entry = *seals.emplace_back(std::make_unique<GridEntry>(context, document, sheet, shape));
            entry.sealer.Load(*stored);
            entry.sealer.Redraw();
        }
    }
    Reference<css::util::XModifiable>(document, UNO_QUERY_THROW)->setModified(!was_saved);
    return seals;
}

GridEntry* Workbooks::entry_of(const Reference<XSpreadsheetDocument>& document, const Reference<XInterface>& shape) {
    const Entries* found = m_workbooks.find(document);
    if (!found || !shape.is())
        return nullptr;
    // The shape itself first: a copied sheet's seal keeps the name of the one it was copied from.
    for (const auto& entry : *found)
        if (Reference<XInterface>(entry->host.seal(), UNO_QUERY) == shape)
            return entry.get();
    // The office suite may give one shape several wrappers; the seals' names are their own.
    const std::string name = shape_name(shape);
    for (const auto& entry : *found)
        if (shape_name(entry->host.seal()) == name)
            return entry.get();
    return nullptr;
}

GridEntry& Workbooks::add(const Reference<XComponentContext>& context, const Reference<XSpreadsheetDocument>& document,
                          const Reference<XSpreadsheet>& sheet, const Reference<css::drawing::XShape>& seal) {
    auto& seals = seals_of(context, document);
    return *seals.emplace_back(std::make_unique<GridEntry>(context, document, sheet, seal));
}

void Workbooks::prune(const Reference<XSpreadsheetDocument>& document) {
    m_workbooks.prune(document, [](const GridEntry& entry) {
        try {
            const auto page = draw_page(entry.host.sheet());
            for (sal_Int32 i = 0; i < page->getCount(); ++i)
                if (Reference<XInterface>(page->getByIndex(i), UNO_QUERY) ==
                    Reference<XInterface>(entry.host.seal(), UNO_QUERY))
                    return false;
            return true;
        } catch (const Exception&) {
            return true;
        }
    });
}

Reference<XSpreadsheetDocument> workbook_of(const Reference<css::frame::XFrame>& frame) {
    if (!frame.is() || !frame->getController().is())
        return nullptr;
    return {frame->getController()->getModel(), UNO_QUERY};
}

Reference<XSpreadsheet> active_sheet(const Reference<XSpreadsheetDocument>& document) {
    Reference<css::sheet::XSpreadsheetView> view(
        Reference<css::frame::XModel>(document, UNO_QUERY_THROW)->getCurrentController(), UNO_QUERY);
    return view.is() ? view->getActiveSheet() : nullptr;
}

/// Which sheet it is: the office suite gives one sheet a new object at every request.
sal_Int16 sheet_number(const Reference<XSpreadsheet>& sheet) {
    return Reference<css::sheet::XCellRangeAddressable>(sheet, UNO_QUERY_THROW)->getRangeAddress().Sheet;
}

/// The seals on the active sheet, which the toolbar's commands look at.
std::vector<GridEntry*> seals_on_active_sheet(const Reference<XComponentContext>& context,
                                              const Reference<XSpreadsheetDocument>& document) {
    auto& seals = Workbooks::instance().seals_of(context, document);
    Workbooks::instance().prune(document);
    const Reference<XSpreadsheet> sheet = active_sheet(document);
    std::vector<GridEntry*> found;
    if (!sheet.is())
        return found;
    for (const auto& entry : seals)
        if (sheet_number(entry->host.sheet()) == sheet_number(sheet))
            found.push_back(entry.get());
    return found;
}

/// A name that no drawing object of the workbook has: the seals' menus find their seal by it.
std::string new_seal_name(const Reference<XSpreadsheetDocument>& document) {
    std::vector<std::string> taken;
    const Reference<css::container::XIndexAccess> sheets(document->getSheets(), UNO_QUERY_THROW);
    for (sal_Int32 s = 0; s < sheets->getCount(); ++s) {
        const auto page = draw_page(Reference<XSpreadsheet>(sheets->getByIndex(s), UNO_QUERY_THROW));
        for (sal_Int32 i = 0; i < page->getCount(); ++i)
            taken.push_back(shape_name(Reference<XInterface>(page->getByIndex(i), UNO_QUERY)));
    }
    for (size_t n = taken.size() + 1;; ++n) {
        std::string name = kSealNamePrefix + std::to_string(n);
        if (std::find(taken.begin(), taken.end(), name) == taken.end())
            return name;
    }
}

/// Puts a new sample seal over the active sheet, at the current cell.
void add_sample(const Reference<XComponentContext>& context, const Reference<XSpreadsheetDocument>& document) {
    const Reference<XSpreadsheet> sheet = active_sheet(document);
    if (!sheet.is())
        return;
    const std::string password = protected_password::configured();
    const bool was_protected = Reference<css::util::XProtectable>(sheet, UNO_QUERY_THROW)->isProtected();
    if (was_protected && !set_sheet_protection(sheet, password, false)) {
        show(BoxIcon::kInformation, "当前文档处于保护状态，无法添加样章!", kErrorCaption);
        return;
    }
    // What was unprotected here is protected again however the insertion ends.
    struct Reprotect {
        const Reference<XSpreadsheet>& sheet;
        const std::string& password;
        bool due;
        ~Reprotect() {
            if (due)
                set_sheet_protection(sheet, password, true);
        }
    } reprotect{sheet, password, was_protected};

    // The sample is drawn for the sheet at its natural size. The spreadsheet holds a command back while a cell is
    // being edited, so a refusal here is rare; it still ends the command.
    try {
        Reference<XPropertySet> view(Reference<css::frame::XModel>(document, UNO_QUERY_THROW)->getCurrentController(),
                                     UNO_QUERY_THROW);
        view->setPropertyValue("ZoomType", Any(sal_Int16(css::view::DocumentZoomType::BY_VALUE)));
        view->setPropertyValue("ZoomValue", Any(sal_Int16(100)));
    } catch (const Exception&) {
        show(BoxIcon::kWarning, "在编辑状态下无法添加样章!", kErrorCaption);
        return;
    }

    const auto seals = seals_on_active_sheet(context, document);
    if (std::any_of(seals.begin(), seals.end(), [](GridEntry* e) { return !e->host.object_visible(); })) {
        show(BoxIcon::kInformation, "当前文档中有被隐藏的印章，添加样章后所有印章将自动显示!");
        for (GridEntry* entry : seals)
            entry->sealer.SetShow();
    }
    try {
        css::awt::Point at(kSampleOffset, kSampleOffset);
        Reference<css::view::XSelectionSupplier> view(
            Reference<css::frame::XModel>(document, UNO_QUERY_THROW)->getCurrentController(), UNO_QUERY);
        if (view.is())
            if (Reference<XPropertySet> cell(view->getSelection(), UNO_QUERY); cell.is())
                at = property<css::awt::Point>(cell, "Position", at);
        Reference<css::lang::XMultiServiceFactory> factory(document, UNO_QUERY_THROW);
        Reference<css::drawing::XShape> seal(factory->createInstance("com.sun.star.drawing.GraphicObjectShape"),
                                             UNO_QUERY_THROW);
        const auto page = draw_page(sheet);
        Reference<css::container::XNamed>(seal, UNO_QUERY_THROW)->setName(ustr(new_seal_name(document)));
        Reference<css::drawing::XShapes>(page, UNO_QUERY_THROW)->add(seal);
        seal->setPosition(at);
        GridEntry& entry = Workbooks::instance().add(context, document, sheet, seal);
        entry.sealer.Redraw();
        entry.host.set_movable(true);
    } catch (const Exception&) {
        // The spreadsheet refused the new drawing object.
        show(BoxIcon::kWarning, "添加样章失败!", kErrorCaption);
    }
}

void verify_all(const Reference<XComponentContext>& context, const Reference<XSpreadsheetDocument>& document) {
    const auto seals = seals_on_active_sheet(context, document);
    if (seals.empty()) {
        show(BoxIcon::kError, "文档中不存在签章!", kLibraryErrorCaption);
        return;
    }
    seals.front()->sealer.VerifyDocAllESeal();
}

void show_or_hide(const Reference<XComponentContext>& context, const Reference<XSpreadsheetDocument>& document) {
    std::vector<GridSealer*> seals;
    for (GridEntry* entry : seals_on_active_sheet(context, document))
        seals.push_back(&entry->sealer);
    GridSealer::ToggleShown(seals);
}

/// The seals' own methods for scripts, on the current workbook: "service:vemo.seal.GridSealer?SignESeal" runs the
/// method of its newest seal, after "AddESeal" has put one in.
void run_script(const Reference<XComponentContext>& context, const Reference<XInterface>& component,
                const std::string& call) {
    const Reference<XSpreadsheetDocument> document(component, UNO_QUERY);
    if (!document.is())
        return;
    const size_t space = call.find(' ');
    const std::string method = call.substr(0, space);
    const std::string argument = space == std::string::npos ? std::string() : call.substr(space + 1);
    if (method == "AddESeal") {
        add_sample(context, document);
        return;
    }
    auto& seals = Workbooks::instance().seals_of(context, document);
    Workbooks::instance().prune(document);
    if (seals.empty())
        return;
    GridSealer& newest = seals.back()->sealer;
    if (method == "SignESeal")
        newest.SignESeal();
    else if (method == "VerifyESeal")
        SEAL_LOG(platform::formatted("VerifyESeal: %d", newest.VerifyESeal()));
    else if (method == "VerifyDocAllESeal")
        newest.VerifyDocAllESeal();
    else if (method == "SetHide")
        newest.SetHide();
    else if (method == "SetShow")
        newest.SetShow();
    else if (method == "ProtectAll")
        newest.ProtectAll(argument);
    else if (method == "ProtectSheet")
        newest.ProtectSheet(argument);
    else if (method == "SetSignLogMemo")
        newest.SetSignLogMemo(argument);
    else if (method == "ContextMenu")
        newest.OnContextMenu();
    else if (method == "Command")
        newest.RunCommand(std::atoi(argument.c_str()));
}

}  // namespace

bool run_grid_command(const Reference<XComponentContext>& context, const Reference<css::frame::XFrame>& frame,
                      const std::string& command) {
    const auto document = workbook_of(frame);
    if (!document.is())
        return false;
    try {
        if (command == "GridConfig")
            open_options("DoOptionsWS");
        else if (command == "AddESeal")
            add_sample(context, document);
        else if (command == "VerifyAll")
            verify_all(context, document);
        else if (command == "ShowHide")
            show_or_hide(context, document);
    } catch (const Exception&) {
        // A workbook that went away while the command ran.
    }
    return true;
}

bool on_grid_event(const Reference<XComponentContext>& context, const Reference<XInterface>& model,
                   const std::string& event) {
    const Reference<XSpreadsheetDocument> document(model, UNO_QUERY);
    if (!document.is())
        return false;
    if (event != "OnLoad")
        return true;
    run_later(context, [context, document] {
        try {
            serve_dialogs(context);
            // The first seal that holds a signature gives the report; samples before it give none. The report
            // waits until the sheets are laid out and painted.
            for (const auto& entry : Workbooks::instance().seals_of(context, document)) {
                if (entry->sealer.BeginOpenTimeReport()) {
                    run_later(context, [] { GridSealer::FinishOpenTimeReport(); });
                    break;
                }
            }
        } catch (const Exception&) {
        }
    });
    return true;
}

Reference<XInterface> SAL_CALL create_grid_scripting(const Reference<XComponentContext>& context) {
    return static_cast<cppu::OWeakObject*>(new SealScripting(context, kScriptingName, run_script));
}

OUString SAL_CALL grid_scripting_name() {
    return kScriptingName;
}

Sequence<OUString> SAL_CALL grid_scripting_services() {
    return single_service(kScriptingName);
}

}  // namespace eseal::office
