#pragma once

#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/task/XJobExecutor.hpp>
#include <cppuhelper/implbase2.hxx>
#include <functional>

#include "eseal/seal_ui.h"
#include "uno_common.h"

/// What the word processor's and the spreadsheet's halves of the office extension share.
namespace eseal::office {

/// The windows of the seals and of the extension.
SealUi& seal_ui();
void show(BoxIcon icon, const char* text, const char* caption = kSealCaption);

/// Runs `work` once the office suite has finished the event that it is handling.
void run_later(const Reference<css::uno::XComponentContext>& context, std::function<void()> work);

/// Lets the office suite repaint while one of our dialogs is modal.
void serve_dialogs(const Reference<css::uno::XComponentContext>& context);

/// Opens an options dialog of the options library, by the name of its export.
void open_options(const char* dialog);

/// Whether the modifier keys that ask for a seal's diagnostic menu lines are held.
bool diagnostics_asked();

/// The list of services of an implementation that offers one.
css::uno::Sequence<rtl::OUString> single_service(const char* name);

/// The scripting service of one kind of seal: "service:NAME?call" lets the office suite repaint under our dialogs,
/// then hands the current document, which may be of another kind or none, and the call to `run`.
class SealScripting final : public cppu::WeakImplHelper2<css::task::XJobExecutor, css::lang::XServiceInfo> {
public:
    using Run = std::function<void(const Reference<css::uno::XComponentContext>& context,
                                   const Reference<css::uno::XInterface>& document, const std::string& call)>;

    SealScripting(const Reference<css::uno::XComponentContext>& context, const char* name, Run run);

    void SAL_CALL trigger(const rtl::OUString& event) override;
    rtl::OUString SAL_CALL getImplementationName() override;
    sal_Bool SAL_CALL supportsService(const rtl::OUString& name) override;
    css::uno::Sequence<rtl::OUString> SAL_CALL getSupportedServiceNames() override;

private:
    Reference<css::uno::XComponentContext> m_context;
    const char* m_name;
    Run m_run;
};

// The spreadsheet's half.

/// A toolbar or menu command in a spreadsheet's frame; false when the frame holds no spreadsheet.
bool run_grid_command(const Reference<css::uno::XComponentContext>& context, const Reference<css::frame::XFrame>& frame,
                      const std::string& command);
/// A document event of a spreadsheet; false when the model is no spreadsheet.
bool on_grid_event(const Reference<css::uno::XComponentContext>& context, const Reference<css::uno::XInterface>& model,
                   const std::string& event);
/// The scripting service of the spreadsheet seals.
Reference<css::uno::XInterface> SAL_CALL create_grid_scripting(const Reference<css::uno::XComponentContext>& context);
rtl::OUString SAL_CALL grid_scripting_name();
css::uno::Sequence<rtl::OUString> SAL_CALL grid_scripting_services();

}  // namespace eseal::office
