/*
 * Gives both halves of the office extension one set of windows, a way to put work off, and the
 * scripting service. Messages go through a single seal window object, which the options opener
 * also uses to report a failed load. A script call first installs the repaint hook, then passes
 * the current component and the call's text to the function given at construction.
 */
#include "addin_shared.h"

#include <com/sun/star/awt/AsyncCallback.hpp>
#include <com/sun/star/awt/Toolkit.hpp>
#include <com/sun/star/awt/XCallback.hpp>
#include <com/sun/star/awt/XReschedule.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <cppuhelper/implbase1.hxx>
#include <cppuhelper/supportsservice.hxx>

#include "StampCore.h"
#include "eseal/qt_seal_ui.h"
#include "platform/library.h"
#include "ui/guest_application.h"
#include "ui/keyboard.h"

namespace eseal::office {
namespace {

using namespace css::uno;

// Carries a plain function through the toolkit's callback interface; its reference count frees it,
// and the function's captures with it, once the last holder lets go.
class Later final : public cppu::WeakImplHelper1<css::awt::XCallback> {
public:
    explicit Later(std::function<void()> work) : m_work(std::move(work)) {}
    void SAL_CALL notify(const Any&) override { m_work(); }

private:
    std::function<void()> m_work;
};

}  // namespace

SealUi& seal_ui() {
    static QtSealUi ui;
    return ui;
}

void show(BoxIcon icon, const char* text, const char* caption) {
    seal_ui().show_box({icon, text, caption});
}

void run_later(const Reference<XComponentContext>& context, std::function<void()> work) {
    css::awt::AsyncCallback::create(context)->addCallback(new Later(std::move(work)), Any());
}

void serve_dialogs(const Reference<XComponentContext>& context) {
    static bool served = false;
    // The hooks serve the whole process, so calls after the first change nothing, whatever context
    // they bring.
    if (std::exchange(served, true))
        return;
    // The query leaves the reference empty when the toolkit has no such interface; the loop below
    // then makes no round.
    Reference<css::awt::XReschedule> toolkit(css::awt::Toolkit::create(context), UNO_QUERY);
    ui::set_host_hooks({[toolkit] {
                            // A bounded number of rounds hands control back to the dialog even
                            // when the office suite's events keep coming.
                            constexpr int kRounds = 10;
                            for (int i = 0; i < kRounds && toolkit.is(); ++i)
                                toolkit->reschedule();
                        },
                        {},
                        {},
                        false});
}

void open_options(const char* dialog) {
    const auto library = platform::Library::named(stamp_core::kLibraryName);
    if (!library) {
        show(BoxIcon::kError, "StampCore2.dll文件丢失，请重新安装!", kLibraryErrorCaption);
        return;
    }
    // The cast is unchecked: the named export must take no arguments and return an int.
    auto* open = library.function<int()>(dialog);
    if (!open) {
        show(BoxIcon::kError, "StampCore2.dll文件函数调用失败，请重新安装!", kLibraryErrorCaption);
        return;
    }
    open();
}

bool diagnostics_asked() {
    // Only the left-hand Ctrl and Shift ask for them, which Qt's modifiers cannot tell from the right-hand ones.
    return ui::ensure_application() && ui::left_control_and_shift_held();
}

Sequence<rtl::OUString> single_service(const char* name) {
    const rtl::OUString service = rtl::OUString::createFromAscii(name);
    return Sequence<rtl::OUString>(&service, 1);
}

// Only the pointer to the name is kept, so the text must outlive this object, as a constant array
// does.
SealScripting::SealScripting(const Reference<XComponentContext>& context, const char* name, Run run)
    : m_context(context), m_name(name), m_run(std::move(run)) {}

void SealScripting::trigger(const rtl::OUString& event) {
    serve_dialogs(m_context);
    m_run(m_context, css::frame::Desktop::create(m_context)->getCurrentComponent(), utf8(event));
}

rtl::OUString SealScripting::getImplementationName() {
    return rtl::OUString::createFromAscii(m_name);
}

// The helper searches the list from getSupportedServiceNames, so both answers agree.
sal_Bool SealScripting::supportsService(const rtl::OUString& name) {
    return cppu::supportsService(this, name);
}

Sequence<rtl::OUString> SealScripting::getSupportedServiceNames() {
    return single_service(m_name);
}

}  // namespace eseal::office
