/*
 * Carries out the seal line's requests to the user with Qt windows. Questions build a dialog or
 * menu on the stack, run it until it is answered and turn the outcome into an optional, where no
 * value means cancelled. The progress window and the tip outlive the call that shows them and are
 * kept in Modeless. The methods that may be the first to need a window ask for the application
 * beforehand, because no widget can exist without one, and events are run by hand where the
 * caller's work would leave the screen stale.
 */
#include "eseal/qt_seal_ui.h"

#include <QBoxLayout>
#include <QFile>
#include <QMenu>
#include <QUrl>
#include <QWidgetAction>
#include <QWindow>
#include <climits>
#include <thread>

#include "CertPeekUI.h"

#include "common/version.h"
#include "eseal/dialog_parts.h"
#include "eseal/seal_icons.h"
#include "notices.h"
#include "platform/descriptor.h"
#include "platform/file.h"
#include "platform/library.h"
#include "platform/process.h"
#include "question_dialogs.h"
#include "ui/guest_application.h"
#include "ui/widget_port.h"

namespace eseal {
namespace {

// The longest time to wait for the window system to put a new window on the screen; after that the
// work goes on without it.
constexpr std::chrono::milliseconds kPatienceForMapping{300};

/// The work that follows runs no event loop, so a window that is not painted now would stay blank.
void show_and_paint(QWidget& window) {
    // Has to be asked before show(), which makes the window visible by Qt's reckoning at once. A
    // window that was visible already gets one round of events and no waiting.
    const bool appearing = !window.isVisible();
    window.show();
    const platform::Deadline deadline(kPatienceForMapping);
    ui::run_pending_events();
    // Exposure is reported through events, so they are run again after each short sleep. The
    // deadline ends the loop on a desktop that never exposes the window.
    while (appearing && !window.windowHandle()->isExposed() && !deadline.passed()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ui::run_pending_events();
    }
}

void add_title(QMenu& menu) {
    QLabel* title = plain_label(kSealCaption);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet("background: #2b62b0; color: white; font-weight: bold; padding: 5px");
    // A popup menu does not display its own title, so a label inside a widget action stands in for
    // it. The action is disabled and cannot be picked.
    auto* action = new QWidgetAction(&menu);
    action->setDefaultWidget(title);
    action->setEnabled(false);
    menu.addAction(action);
}

}  // namespace

// The windows are optional so that a QtSealUi can be created before there is an application; each
// is built when it is first shown.
struct QtSealUi::Modeless {
    std::optional<CFrProgressDlg> progress;
    std::optional<SealTip> tip;
};

QtSealUi::QtSealUi() : m_modeless(std::make_unique<Modeless>()) {}

// Defined here because destroying the unique_ptr needs the complete Modeless, which the header
// merely declares.
QtSealUi::~QtSealUi() = default;

bool QtSealUi::show_box(const Box& box) {
    return eseal::show_box(box);
}

std::optional<Credentials> QtSealUi::select_user(const std::vector<KeyUser>& users, const std::string& chosen) {
    if (!ui::ensure_application())
        return std::nullopt;
    CSelectUser dialog(users, chosen, active_window());
    // The credentials are read while the dialog still exists, and only after OK, since without a
    // chosen user there are none to read.
    return run_dialog(dialog) ? std::optional(dialog.credentials()) : std::nullopt;
}

std::optional<DisplaySize> QtSealUi::ask_display_size(DisplaySize current, PixelSize natural) {
    if (!ui::ensure_application())
        return std::nullopt;
    CDSetDisSize dialog(current, natural, active_window());
    return run_dialog(dialog) ? std::optional(dialog.display_size()) : std::nullopt;
}

std::optional<std::string> QtSealUi::ask_note(const std::string& note) {
    if (!ui::ensure_application())
        return std::nullopt;
    CDNoteSimple dialog(note, active_window());
    return run_dialog(dialog) ? std::optional(dialog.note().toStdString()) : std::nullopt;
}

std::optional<int> QtSealUi::choose_command(const std::vector<MenuItem>& items) {
    if (!ui::ensure_application())
        return std::nullopt;
    // A tip still in view could lie over the menu.
    m_modeless->tip.reset();
    QMenu menu;
    menu.setWindowTitle(QString::fromUtf8(kSealCaption));
    add_title(menu);
    for (const MenuItem& item : items) {
        QAction* action = menu.addAction(icon_of(item.icon), QString::fromStdString(item.text));
        // An item without text becomes a dividing line.
        action->setSeparator(item.text.empty());
        action->setEnabled(item.enabled);
        // The command travels with the action and is read back from the one chosen.
        action->setData(item.command);
    }
    const QAction* chosen = menu.exec(QCursor::pos());
    // Lets the menu disappear before the chosen command starts its work.
    ui::run_pending_events();
    // A menu that is dismissed gives a null action, which counts as cancelled.
    return chosen && chosen->data().isValid() ? std::optional(chosen->data().toInt()) : std::nullopt;
}

void QtSealUi::show_progress(int position, const std::string& text) {
    if (!ui::ensure_application())
        return;
    // One window serves the whole run, so later steps change its text and bar and do not make it
    // flicker.
    if (!m_modeless->progress)
        m_modeless->progress.emplace();
    m_modeless->progress->set_progress(position, QString::fromStdString(text));
    // Also brings the window back after run_dialog() has hidden it for a question.
    show_and_paint(*m_modeless->progress);
}

void QtSealUi::close_progress() {
    m_modeless->progress.reset();
    ui::run_pending_events();
}

void QtSealUi::show_tip(const std::string& markup) {
    if (markup.empty()) {
        m_modeless->tip.reset();
        ui::run_pending_events();
    } else if (ui::ensure_application()) {
        // A tip still standing is destroyed and a new one takes its place, with its own timer.
        m_modeless->tip.emplace().show_markup(QString::fromStdString(markup));
        show_and_paint(*m_modeless->tip);
    }
}

void QtSealUi::show_about(const std::string& product) {
    if (!ui::ensure_application())
        return;
    QDialog dialog(active_window());
    dialog.setWindowTitle("关于VEMO电子签章");
    auto* icon = new QLabel;
    icon->setPixmap(icon_of(MenuIcon::kSeal).pixmap(48));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(10, 10, 60, 10);
    row->setSpacing(16);
    row->addWidget(icon);
    row->addWidget(plain_label(QString::fromStdString(product + "\nVEMO " + std::string(get_file_version_text()))));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(row);
    add_buttons(dialog, *layout, "确定", "");
    run_dialog(dialog);
}

namespace {

/// How long the desktop's opener may take to say that no program takes a file. One that still runs by then runs the
/// program that took it.
constexpr auto kOpenerAnswer = std::chrono::seconds(5);

/// Whether a program of the desktop took the file. The opener ends with 0 once it has handed the file on, and with
/// another code when nothing takes it; being able to start the opener says nothing.
bool opened_outside(const platform::Path& file) {
    auto opener = platform::Process::start({{"xdg-open", file.native()}});
    if (!opener)
        return false;
    // The caller is held up until the opener ends, for five seconds at most.
    const auto status = opener->wait(kOpenerAnswer);
    if (!status) {
        // The opener may by now be the program showing the file, so it is let go and runs on.
        opener->detach();
        return true;
    }
    return *status == 0;
}

/// Shows a certificate file in the suite's own certificate dialog; false when the dialog cannot show it.
bool show_certificate(const platform::Path& file) {
    const auto der = platform::read_file(file);
    const auto library = platform::Library::named("CertPeekUI");
    const auto show = library.function<decltype(AW_ShowCertPeekUI)>("AW_ShowCertPeekUI");
    // The dialog takes the length as an int, so a larger file is turned down before the cast. A
    // library or function that is not there also ends here.
    if (!der || der->empty() || der->size() > static_cast<size_t>(INT_MAX) || !show)
        return false;
    const ui::WidgetPort owner(active_window());
    // Any answer other than an invalid certificate counts as shown, so closing the dialog does not
    // bring up the warning in open_file().
    return show(owner.handle(), der->data(), static_cast<int>(der->size())) != kCertPeekInvalidCertificate;
}

}  // namespace

void QtSealUi::open_file(const platform::Path& file) {
    if (!ui::ensure_application())
        return;
    // The desktop's own choice of program comes first; the suite's dialog is tried when nothing
    // takes the file, and the warning with the file's place comes last.
    if (opened_outside(file))
        return;
    // A certificate the suite shows itself.
    if (file.extension() == ".cer" && show_certificate(file))
        return;
    ShowWarningBox("没有可以打开该文件的程序，文件已保存在：\r\n" + file.native());
}

}  // namespace eseal
