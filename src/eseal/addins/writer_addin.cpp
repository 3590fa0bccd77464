// The office extension of the word processor: its toolbar commands, the document events that verify and redraw seals,
// and the seal's own context menu. Every call arrives on the office suite's user-interface thread.

#include <uno/lbnames.h>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/frame/DispatchDescriptor.hpp>
#include <com/sun/star/frame/FeatureStateEvent.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDispatch.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XStatusListener.hpp>
#include <com/sun/star/lang/XInitialization.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/lang/XSingleComponentFactory.hpp>
#include <com/sun/star/task/XJob.hpp>
#include <com/sun/star/text/TextContentAnchorType.hpp>
#include <com/sun/star/text/WrapTextMode.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/ui/ContextMenuInterceptorAction.hpp>
#include <com/sun/star/ui/XContextMenuInterception.hpp>
#include <com/sun/star/ui/XContextMenuInterceptor.hpp>
#include <com/sun/star/util/URL.hpp>
#include <com/sun/star/view/XFormLayerAccess.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>
#include <cppuhelper/implbase1.hxx>
#include <cppuhelper/implbase2.hxx>
#include <cppuhelper/implbase4.hxx>
#include <cppuhelper/implementationentry.hxx>
#include <cppuhelper/supportsservice.hxx>
#include <functional>
#include <map>

#include "addin_shared.h"
#include "eseal/debug_log.h"
#include "eseal/protected_password.h"
#include "eseal/text_sealer.h"
#include "open_documents.h"
#include "uno_writer_host.h"

namespace eseal::office {
namespace {

using namespace css::uno;
using css::beans::XPropertySet;
using rtl::OUString;

// Puts the seals of text documents behind toolbar commands, document events, a context menu and a
// script service, which share one list of seals per open document. The first call of seals_of for
// a document scans its draw page, loads and draws the seals found and hooks in the context menu;
// later calls return the same list. Functions that act on existing seals prune the list first or
// look an entry up again, since the user may have deleted a seal meanwhile. Work started by a
// document event or a right click is queued with run_later and runs after the call has returned.
// The table at the end lets the office suite create each service by name.
constexpr char kCommandsName[] = "vemo.seal.TextCommands";
constexpr char kEventsName[] = "vemo.seal.TextEvents";
constexpr char kScriptingName[] = "vemo.seal.TextSealer";
// The colon is part of the value, because the Protocol of a parsed URL carries it and
// queryDispatch compares the two whole. For "vnd.vemo.seal:AddESeal" the Protocol is
// "vnd.vemo.seal:" and the Path that dispatch reads is "AddESeal".
constexpr char kProtocol[] = "vnd.vemo.seal:";
constexpr char kErrorCaption[] = "错误信息";
constexpr char kSealNamePrefix[] = "VEMOTextSealer";
constexpr std::string_view kAddinLog = "vemotextsealbtn.log";

/// The add-in's own log, beside the seals'.
#define ADDIN_LOG(message) ::eseal::WriteDebugLog(__FILE__, __LINE__, message, kAddinLog)

/// Takes the document out of forms design mode, in which the seal would be edited as a form rather than used.
void LeaveFormsDesign(const Reference<css::text::XTextDocument>& document) {
    // An exception here is swallowed, so callers carry on with the seal even where the mode could
    // not be changed. A view without a form layer leaves `forms` empty and nothing happens.
    try {
        Reference<css::view::XFormLayerAccess> forms(
            Reference<css::frame::XModel>(document, UNO_QUERY_THROW)->getCurrentController(), UNO_QUERY);
        if (forms.is() && forms->isFormDesignMode())
            forms->setFormDesignMode(false);
    } catch (const Exception&) {
    }
}

// One seal's link to the document and the logic working on it. `host` must stay declared before
// `sealer`: members are built in the order of declaration, and the sealer's constructor is handed
// the host. Entries are held by unique_ptr, so an entry keeps its address when the list around it
// grows.
struct SealEntry {
    SealEntry(const Reference<XComponentContext>& context, const Reference<css::text::XTextDocument>& document,
              const Reference<css::text::XTextContent>& seal)
        : host(context, document, seal), sealer(host, seal_ui()) {}
    UnoWriterHost host;
    TextSealer sealer;
};

class SealMenu;

/// The seals of each open text document.
class Documents {
public:
    // Built on first use and shared by commands, events, scripts and menus. There is no lock, so
    // the class relies on its calls coming from one thread.
    static Documents& instance() {
        static Documents documents;
        return documents;
    }

    /// Finds the seals of a document when it is first met, and draws them from their own pictures.
    std::vector<std::unique_ptr<SealEntry>>& seals_of(const Reference<XComponentContext>& context,
                                                      const Reference<css::text::XTextDocument>& document);
    // Null when the document has not been met yet or no entry bears the object's name; unlike
    // seals_of it starts no scan. The pointer holds until prune drops the entry.
    SealEntry* entry_of(const Reference<css::text::XTextDocument>& document, const Reference<XInterface>& object);
    SealEntry& add(const Reference<XComponentContext>& context, const Reference<css::text::XTextDocument>& document,
                   const Reference<css::text::XTextContent>& seal);
    /// Drops the entries whose object has left the document.
    void prune(const Reference<css::text::XTextDocument>& document);

private:
    OpenDocuments<SealEntry> m_documents;
};

/// Replaces the word processor's context menu over a seal by the seal's own. Changing the suite's menu in a
/// read-only document would crash it, so the menu is cancelled and ours is shown once the event is over.
class SealMenu final : public cppu::WeakImplHelper1<css::ui::XContextMenuInterceptor> {
public:
    SealMenu(const Reference<XComponentContext>& context, const Reference<css::text::XTextDocument>& document)
        : m_context(context), m_document(document) {}

    // Decides at once whether the click is on a seal, but leaves the work for later. IGNORED lets
    // the suite's own menu come up as usual, also when the selection cannot be read.
    css::ui::ContextMenuInterceptorAction SAL_CALL
    notifyContextMenuExecute(const css::ui::ContextMenuExecuteEvent& event) override {
        Reference<XInterface> selected;
        try {
            Reference<css::view::XSelectionSupplier> view(event.Selection, UNO_QUERY);
            if (!view.is())
                view.set(Reference<css::frame::XModel>(m_document, UNO_QUERY)->getCurrentController(), UNO_QUERY);
            if (view.is())
                selected.set(view->getSelection(), UNO_QUERY);
        } catch (const Exception&) {
            return css::ui::ContextMenuInterceptorAction_IGNORED;
        }
        // Both tests must pass: the object has a seal's properties, and this document's list has
        // an entry for it. An ordinary picture fails the first and gets the normal menu.
        if (!seal_properties_of(selected) || !Documents::instance().entry_of(m_document, selected))
            return css::ui::ContextMenuInterceptorAction_IGNORED;
        // The references are captured by value, which keeps the document and the object alive
        // until the queued work runs. The entry is not captured but looked up again inside, as it
        // may have been pruned in between.
        run_later(m_context, [context = m_context, document = m_document, selected] {
            serve_dialogs(context);
            LeaveFormsDesign(document);
            SealEntry* entry = Documents::instance().entry_of(document, selected);
            if (!entry)
                return;
            const bool diagnostics = diagnostics_asked();
            entry->sealer.OnContextMenu(diagnostics);
            // The menu may have removed the seal, so the list is cleaned afterwards. `entry` may
            // be gone after this call and must not be used below it; pruning earlier could destroy
            // the sealer while it is at work.
            Documents::instance().prune(document);
        });
        return css::ui::ContextMenuInterceptorAction_CANCELLED;
    }

private:
    Reference<XComponentContext> m_context;
    Reference<css::text::XTextDocument> m_document;
};

// Callers keep the returned reference across calls of prune and add, so the list must stay in
// place while its document is open.
std::vector<std::unique_ptr<SealEntry>>& Documents::seals_of(const Reference<XComponentContext>& context,
                                                             const Reference<css::text::XTextDocument>& document) {
    // Everything below runs once per document. Without this return each call would register
    // another menu interceptor and load the seals a second time.
    if (auto* known = m_documents.find(document))
        return *known;
    auto& seals = m_documents.start(document);
    Reference<css::frame::XModel> model(document, UNO_QUERY);
    if (Reference<css::ui::XContextMenuInterception> menus(model->getCurrentController(), UNO_QUERY); menus.is())
        menus->registerContextMenuInterceptor(new SealMenu(context, document));
    remember_text_selections(document);

    Reference<css::drawing::XDrawPageSupplier> supplier(document, UNO_QUERY_THROW);
    const Reference<css::container::XIndexAccess> page(supplier->getDrawPage(), UNO_QUERY_THROW);
    // The seals are gathered before any is drawn, so that the walk by index is over when Redraw
    // starts to change the document.
    std::vector<Reference<css::text::XTextContent>> found_seals;
    for (sal_Int32 i = 0; i < page->getCount(); ++i) {
        const Reference<XInterface> shape(page->getByIndex(i), UNO_QUERY);
        if (seal_properties_of(shape))
            found_seals.emplace_back(shape, UNO_QUERY);
    }
    // Loading and drawing can mark the document as modified. The flag is noted here and put back
    // after the loop, so that merely finding the seals does not make the suite ask to save. A host
    // without a seal is enough for this, as only the document's state is used.
    const bool was_saved = UnoWriterHost(context, document, nullptr).saved();
    for (const auto& seal : found_seals) {
        auto& entry = *seals.emplace_back(std::make_unique<SealEntry>(context, document, seal));
        // Load comes first because Redraw draws from what the sealer holds.
        entry.sealer.Load(*seal_properties_of(seal));
        entry.sealer.Redraw();
    }
    UnoWriterHost(context, document, nullptr).set_saved(was_saved);
    return seals;
}

SealEntry* Documents::entry_of(const Reference<css::text::XTextDocument>& document,
                               const Reference<XInterface>& object) {
    const auto* found = m_documents.find(document);
    if (!found)
        return nullptr;
    // The office suite may give one object several wrappers; a frame's name is unique in its document.
    Reference<css::container::XNamed> named(object, UNO_QUERY);
    // An object without a name, such as a stretch of selected text, cannot be a seal; a null
    // object ends here too.
    if (!named.is())
        return nullptr;
    const OUString name = named->getName();
    for (const auto& entry : *found)
        if (Reference<css::container::XNamed>(entry->host.seal(), UNO_QUERY)->getName() == name)
            return entry.get();
    return nullptr;
}

// Appends an entry for a seal just put into the document. Going through seals_of means the seals
// already there are listed first. The document should have been met before the new seal is
// inserted, as add_sample does; otherwise the scan could find the new seal as well and it would be
// listed twice.
SealEntry& Documents::add(const Reference<XComponentContext>& context,
                          const Reference<css::text::XTextDocument>& document,
                          const Reference<css::text::XTextContent>& seal) {
    auto& seals = seals_of(context, document);
    return *seals.emplace_back(std::make_unique<SealEntry>(context, document, seal));
}

void Documents::prune(const Reference<css::text::XTextDocument>& document) {
    // The predicate returns true for an entry to be dropped. A seal taken out of the text has no
    // anchor.
    m_documents.prune(document, [](const SealEntry& entry) {
        try {
            return !entry.host.seal()->getAnchor().is();
        } catch (const Exception&) {
            // An object that can no longer be asked for its anchor counts as gone.
            return true;
        }
    });
}

// Null for a missing frame, a frame without a controller and a document of another kind, such as a
// spreadsheet; dispatch then does nothing more.
Reference<css::text::XTextDocument> document_of(const Reference<css::frame::XFrame>& frame) {
    if (!frame.is() || !frame->getController().is())
        return nullptr;
    return {frame->getController()->getModel(), UNO_QUERY};
}

/// Puts a new sample seal in front of the text at the cursor.
void add_sample(const Reference<XComponentContext>& context, const Reference<css::text::XTextDocument>& document) {
    // The checks run before anything is inserted: a view with a cursor, protection lifted, a place
    // that can hold a seal, and hidden seals shown. A check that fails ends the function with the
    // text unchanged.
    Reference<css::frame::XModel> model(document, UNO_QUERY);
    Reference<css::text::XTextViewCursorSupplier> views(model->getCurrentController(), UNO_QUERY);
    if (!views.is())
        return;
    const Reference<css::text::XTextViewCursor> cursor = views->getViewCursor();
    const std::string password = protected_password::configured();
    bool unprotected = false;
    // Protection has to go before the insertion. If the configured password does not lift it, the
    // user is told and nothing else is tried.
    if (document_protected(document)) {
        if (!set_document_protection(document, password, false)) {
            show(BoxIcon::kInformation, "当前文档处于保护状态，无法添加样章!", kErrorCaption);
            return;
        }
        unprotected = true;
    }
    // Restores the protection in its destructor, so that every way out below does it: the refused
    // place, a failed insertion and success. `due` is false for a document that was not protected,
    // which therefore does not end up protected. The two references are sound because `document`
    // and `password` outlive this object.
    struct Reprotect {
        const Reference<css::text::XTextDocument>& document;
        const std::string& password;
        bool due;
        ~Reprotect() {
            if (due)
                set_document_protection(document, password, true);
        }
    } reprotect{document, password, unprotected};

    const Reference<css::text::XText> text = cursor->getText();
    Reference<css::lang::XServiceInfo> where(text, UNO_QUERY);
    // Allows the body text and table cells. With the cursor in a page header, for instance, the
    // text is not the document's own and does not support CellProperties, so the seal is refused.
    if (text != document->getText() && !(where.is() && where->supportsService("com.sun.star.text.CellProperties"))) {
        show(BoxIcon::kNone, "无法在光标当前位置添加签章！", kErrorCaption);
        return;
    }
    // Fetched before the insertion for two reasons: the first scan must not meet the new seal, and
    // the size of the list gives the new seal its number.
    auto& seals = Documents::instance().seals_of(context, document);
    // The first seal stands for all here, as it does in show_or_hide, so that a new visible seal
    // does not join hidden ones.
    if (!seals.empty() && !seals.front()->sealer.GetVisible()) {
        show(BoxIcon::kInformation, "当前文档中有被隐藏的印章，添加样章后所有印章将自动显示!");
        seals.front()->sealer.SetShow();
    }

    try {
        Reference<css::lang::XMultiServiceFactory> factory(document, UNO_QUERY_THROW);
        Reference<css::text::XTextContent> seal(factory->createInstance("com.sun.star.text.TextGraphicObject"),
                                                UNO_QUERY_THROW);
        Reference<XPropertySet> properties(seal, UNO_QUERY_THROW);
        // The properties are set while the object is still outside the text, so that it goes in
        // with its final anchoring and wrapping.
        properties->setPropertyValue("AnchorType", Any(css::text::TextContentAnchorType_AT_CHARACTER));
        // THROUGH lets the text run on as if the seal were not there, and Opaque puts the seal in
        // front of that text rather than behind it.
        properties->setPropertyValue("Surround", Any(css::text::WrapTextMode_THROUGH));
        properties->setPropertyValue("Opaque", Any(true));
        // In a table cell the seal is placed from its paragraph and keeps within the cell; in the text it is placed
        // from its sheet once it is there.
        properties->setPropertyValue("IsFollowingTextFlow", Any(true));
        // The number is the count of listed seals plus one: with two in the list the name is
        // "VEMOTextSealer3". The name matters because entry_of recognises a seal by it.
        Reference<css::container::XNamed>(seal, UNO_QUERY_THROW)
            ->setName(ustr(kSealNamePrefix + std::to_string(seals.size() + 1)));
        ADDIN_LOG("AddOLEControl");
        // Inserting at the start of the cursor's range, with `false` for not absorbing it, keeps
        // any text the user has selected.
        text->insertTextContent(cursor->getStart(), seal, false);
        // The entry is made after the insertion, so an insertion that throws leaves the list as it
        // was. place_at_anchor needs the seal to be in the text already.
        SealEntry& entry = Documents::instance().add(context, document, seal);
        entry.sealer.Redraw();
        entry.host.place_at_anchor();
        ADDIN_LOG("AddESeal end");
    } catch (const Exception&) {
        show(BoxIcon::kInformation, "添加样章失败!", kErrorCaption);
    }
}

void verify_all(const Reference<XComponentContext>& context, const Reference<css::text::XTextDocument>& document) {
    auto& seals = Documents::instance().seals_of(context, document);
    // `seals` refers to the list that is pruned here, so the test below sees only what is left. A
    // document whose one seal was deleted gets the message.
    Documents::instance().prune(document);
    if (seals.empty()) {
        show(BoxIcon::kError, "文档中不存在签章!", kLibraryErrorCaption);
        return;
    }
    // One call on the first seal covers the whole document; calling it for each entry would repeat
    // the verification.
    seals.front()->sealer.VerifyDocAllESeal();
}

void show_or_hide(const Reference<XComponentContext>& context, const Reference<css::text::XTextDocument>& document) {
    auto& seals = Documents::instance().seals_of(context, document);
    Documents::instance().prune(document);
    // Without seals there is nothing to switch, and unlike verify_all this passes without a
    // message.
    if (seals.empty())
        return;
    // The first seal decides: all are hidden when it is shown, and shown otherwise.
    if (seals.front()->sealer.GetVisible())
        seals.front()->sealer.SetHide();
    else
        seals.front()->sealer.SetShow();
}

// Serves both the factory table and getSupportedServiceNames, so the two cannot disagree.
// ProtocolHandler is the service that the suite's dispatch framework expects of an object
// answering for a URL protocol.
Sequence<OUString> SAL_CALL commands_services() {
    return single_service("com.sun.star.frame.ProtocolHandler");
}

Sequence<OUString> SAL_CALL scripting_services() {
    return single_service(kScriptingName);
}

Sequence<OUString> SAL_CALL events_services() {
    return single_service("com.sun.star.task.Job");
}

/// The toolbar's commands, "vnd.vemo.seal:AddESeal" and the rest.
class TextCommands final : public cppu::WeakImplHelper4<css::frame::XDispatchProvider, css::frame::XDispatch,
                                                        css::lang::XInitialization, css::lang::XServiceInfo> {
public:
    explicit TextCommands(const Reference<XComponentContext>& context) : m_context(context) {}

    // The frame comes in among the arguments; anything else is skipped, and the last frame wins.
    // Until one has come, document_of yields null and the text commands do nothing.
    void SAL_CALL initialize(const Sequence<Any>& arguments) override {
        for (const Any& argument : arguments)
            if (Reference<css::frame::XFrame> frame(argument, UNO_QUERY); frame.is())
                m_frame = frame;
    }

    Reference<css::frame::XDispatch> SAL_CALL queryDispatch(const css::util::URL& url, const OUString&,
                                                            sal_Int32) override {
        // Only the protocol is checked, not the command: what a path means, if anything, is
        // settled in dispatch. Null tells the suite that this object does not handle the URL.
        return url.Protocol == kProtocol ? this : nullptr;
    }

    Sequence<Reference<css::frame::XDispatch>> SAL_CALL
    queryDispatches(const Sequence<css::frame::DispatchDescriptor>& requests) override {
        // The answer must match the requests in length and order, with null for those refused.
        // Three requests of which the second has a foreign protocol give this, null, this.
        Sequence<Reference<css::frame::XDispatch>> result(requests.getLength());
        for (sal_Int32 i = 0; i < requests.getLength(); ++i)
            result.getArray()[i] =
                queryDispatch(requests[i].FeatureURL, requests[i].FrameName, requests[i].SearchFlags);
        return result;
    }

    void SAL_CALL dispatch(const css::util::URL& url, const Sequence<css::beans::PropertyValue>&) override {
        serve_dialogs(m_context);
        const std::string command = utf8(url.Path);
        ADDIN_LOG("command " + command);
        // Handled before the document is looked up, because the options need none.
        if (command == "Config") {
            open_options("DoOptionsAdv");
            return;
        }
        // The grid commands get their turn before the frame is required to hold a text document;
        // true means the command has been dealt with.
        if (run_grid_command(m_context, m_frame, command))
            return;
        const auto document = document_of(m_frame);
        if (!document.is())
            return;
        if (command == "AddESeal")
            add_sample(m_context, document);
        else if (command == "VerifyAll")
            verify_all(m_context, document);
        else if (command == "ShowHide")
            show_or_hide(m_context, document);
    }

    /// The buttons stay greyed until they are told that their command can run.
    void SAL_CALL addStatusListener(const Reference<css::frame::XStatusListener>& listener,
                                    const css::util::URL& url) override {
        if (!listener.is())
            return;
        // The state is sent once, at registration, and the listener is not kept. The command
        // counts as enabled whatever the document holds; the functions behind it check for
        // themselves.
        css::frame::FeatureStateEvent state;
        // The class inherits XInterface along several paths, so a direct conversion would be
        // ambiguous; the cast picks one.
        state.Source = static_cast<cppu::OWeakObject*>(this);
        state.FeatureURL = url;
        state.IsEnabled = true;
        listener->statusChanged(state);
    }
    // Nothing to undo, as addStatusListener stores no listener.
    void SAL_CALL removeStatusListener(const Reference<css::frame::XStatusListener>&, const css::util::URL&) override {}

    OUString SAL_CALL getImplementationName() override { return kCommandsName; }
    sal_Bool SAL_CALL supportsService(const OUString& name) override { return cppu::supportsService(this, name); }
    Sequence<OUString> SAL_CALL getSupportedServiceNames() override { return commands_services(); }

private:
    Reference<XComponentContext> m_context;
    Reference<css::frame::XFrame> m_frame;
};

/// Opening a document verifies its seals and shows one report; printing draws them again from their own pictures.
class TextEvents final : public cppu::WeakImplHelper2<css::task::XJob, css::lang::XServiceInfo> {
public:
    explicit TextEvents(const Reference<XComponentContext>& context) : m_context(context) {}

    // The suite wraps what matters one level down: the argument "Environment" holds a list of its
    // own, with the event's name and the document. The empty result means the job has nothing to
    // report back.
    Any SAL_CALL execute(const Sequence<css::beans::NamedValue>& arguments) override {
        std::string event;
        Reference<XInterface> model;
        for (const auto& argument : arguments) {
            if (argument.Name != "Environment")
                continue;
            Sequence<css::beans::NamedValue> environment;
            // If the value is of another type, the extraction leaves the list empty and the loop
            // does not run.
            argument.Value >>= environment;
            for (const auto& value : environment) {
                if (value.Name == "EventName")
                    event = utf8(value.Value.get<OUString>());
                else if (value.Name == "Model")
                    model.set(value.Value, UNO_QUERY);
            }
        }
        // Asked before the model is taken for a text document; true ends the job here.
        if (on_grid_event(m_context, model, event))
            return {};
        const Reference<css::text::XTextDocument> document(model, UNO_QUERY);
        if (!document.is())
            return {};
        // Captures copies of the context, document and event rather than `this`, because the job
        // object may be gone by the time the work runs.
        run_later(m_context, [context = m_context, document, event] {
            // The queued work has no caller left that could handle a UNO exception, so it stops
            // here.
            try {
                serve_dialogs(context);
                // Called whatever the event is, so the first event to arrive for a document
                // already loads and draws its seals and installs the menu.
                auto& seals = Documents::instance().seals_of(context, document);
                // With three seals, seals_of has drawn all three and OnDocumentOpened is called
                // once, on the first, which gives a single report. A document without seals keeps
                // its forms mode.
                if (event == "OnLoad" && !seals.empty()) {
                    LeaveFormsDesign(document);
                    seals.front()->sealer.OnDocumentOpened();
                } else if (event == "OnPrint")
                    for (const auto& entry : seals)
                        entry->sealer.Redraw();
            } catch (const Exception&) {
            }
        });
        return {};
    }

    OUString SAL_CALL getImplementationName() override { return kEventsName; }
    sal_Bool SAL_CALL supportsService(const OUString& name) override { return cppu::supportsService(this, name); }
    Sequence<OUString> SAL_CALL getSupportedServiceNames() override { return events_services(); }

private:
    Reference<XComponentContext> m_context;
};

/// The seals' own methods for scripts, on the current document: "service:vemo.seal.TextSealer?SignESeal" runs the
/// method of its newest seal, after "AddESeal" has put one in.
void run_script(const Reference<XComponentContext>& context, const Reference<XInterface>& component,
                const std::string& method) {
    const Reference<css::text::XTextDocument> document(component, UNO_QUERY);
    if (!document.is())
        return;
    // Handled before the list is checked, since it must also work in a document that has no seal
    // yet.
    if (method == "AddESeal") {
        add_sample(context, document);
        return;
    }
    auto& seals = Documents::instance().seals_of(context, document);
    Documents::instance().prune(document);
    if (seals.empty())
        return;
    // seals_of fills the list in the order of the draw page and add appends to it. The last entry
    // is thus the seal added most recently, or the last one on the page if none has been added
    // since the document was met. A method name not listed below does nothing.
    TextSealer& newest = seals.back()->sealer;
    if (method == "SignESeal")
        newest.SignESeal();
    else if (method == "VerifyDocAllESeal")
        newest.VerifyDocAllESeal();
    else if (method == "SetHide")
        newest.SetHide();
    else if (method == "SetShow")
        newest.SetShow();
}

Reference<XInterface> SAL_CALL create_scripting(const Reference<XComponentContext>& context) {
    // The new object starts with no references; the Reference built for the return value takes the
    // first one and so keeps it alive.
    return static_cast<cppu::OWeakObject*>(new SealScripting(context, kScriptingName, run_script));
}

OUString SAL_CALL scripting_name() {
    return kScriptingName;
}

Reference<XInterface> SAL_CALL create_commands(const Reference<XComponentContext>& context) {
    return static_cast<cppu::OWeakObject*>(new TextCommands(context));
}

Reference<XInterface> SAL_CALL create_events(const Reference<XComponentContext>& context) {
    return static_cast<cppu::OWeakObject*>(new TextEvents(context));
}

OUString SAL_CALL commands_name() {
    return kCommandsName;
}

OUString SAL_CALL events_name() {
    return kEventsName;
}

// Each row gives the function that creates the object, its implementation name, its services and
// the maker of its factory. The names must equal those that the objects report themselves, which
// the shared constants ensure for commands and events. The row of nulls marks the end, where the
// search stops, so new services go above it.
const cppu::ImplementationEntry kEntries[] = {
    {create_commands, commands_name, commands_services, cppu::createSingleComponentFactory, nullptr, 0},
    {create_events, events_name, events_services, cppu::createSingleComponentFactory, nullptr, 0},
    {create_scripting, scripting_name, scripting_services, cppu::createSingleComponentFactory, nullptr, 0},
    {create_grid_scripting, grid_scripting_name, grid_scripting_services, cppu::createSingleComponentFactory, nullptr,
     0},
    {nullptr, nullptr, nullptr, nullptr, nullptr, 0},
};

}  // namespace
}  // namespace eseal::office

// The suite's loader finds this function by its plain C name. The helper looks for `name` in the
// table: "vemo.seal.TextEvents" matches the second row and yields a factory that calls
// create_events, while an unknown name yields null.
extern "C" SAL_DLLPUBLIC_EXPORT void* component_getFactory(const char* name, void* service_manager, void* registry) {
    return cppu::component_getFactoryHelper(name, service_manager, registry, eseal::office::kEntries);
}

// Tells the loader which language binding the objects here use, so that it knows whether calls to
// them need a bridge.
extern "C" SAL_DLLPUBLIC_EXPORT void component_getImplementationEnvironment(const char** name, uno_Environment**) {
    *name = CPPU_CURRENT_LANGUAGE_BINDING_NAME;
}
