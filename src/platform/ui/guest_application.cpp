#include "ui/guest_application.h"

#include <QApplication>
#include <QDialog>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <clocale>
#include <string>

namespace ui {
namespace {

constexpr std::chrono::milliseconds kKeepAliveInterval{30};
constexpr char kHostLinkName[] = "host link";

// Properties of the application, where the copies of this code in other libraries see them too.
constexpr char kDisplayUnreachable[] = "displayUnreachable";
constexpr char kRunningPendingEvents[] = "runningPendingEvents";

bool has_display() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

void start_application() {
    // Qt ends the process when it finds no platform that works, so it is given one that always does.
    const QByteArray wanted = qgetenv("QT_QPA_PLATFORM");
    static QByteArray platforms = wanted + ";xcb;offscreen";
    static char name[] = "vemo";
    static char option[] = "-platform";
    static char* arguments[] = {name, option, platforms.data(), nullptr};
    static int argument_count = 3;

    // A GTK host owns GLib's main context and the desktop's theme engine; Qt must stay out of both.
    const bool glib_was_off = qEnvironmentVariableIsSet("QT_NO_GLIB");
    if (!glib_was_off)
        qputenv("QT_NO_GLIB", "1");
    QApplication::setDesktopSettingsAware(false);
    QApplication::setAttribute(Qt::AA_DisableSessionManager);
    const std::string host_locale = std::setlocale(LC_ALL, nullptr);

    // Never destroyed: the host may still call us from its own exit handlers.
    new QApplication(argument_count, arguments);
    QApplication::setQuitOnLastWindowClosed(false);
    qApp->setProperty(kDisplayUnreachable, QApplication::platformName() == "offscreen" && wanted != "offscreen");

    // Qt has switched to the environment's locale, which is not a guest's to do. It keeps only the character set,
    // without which X11 garbles its window titles.
    const std::string character_set = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_ALL, host_locale.c_str());
    std::setlocale(LC_CTYPE, character_set.c_str());
    if (!glib_was_off)
        qunsetenv("QT_NO_GLIB");
}

/// Watches the windows of the whole application on the host's behalf.
class HostLink final : public QObject {
public:
    explicit HostLink(HostHooks hooks) : QObject(qApp), m_hooks(std::move(hooks)) {
        setObjectName(kHostLinkName);
        qApp->installEventFilter(this);
        connect(&m_timer, &QTimer::timeout, this, [this] { keep_host_alive(); });
        m_timer.start(kKeepAliveInterval);
    }

private:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::Show && event->type() != QEvent::Hide)
            return false;
        if (event->spontaneous())
            return false;
        const bool shown = event->type() == QEvent::Show;
        auto* widget = qobject_cast<QWidget*>(object);
        if (shown && m_hooks.keep_on_top && widget && widget->isWindow() &&
            (qobject_cast<QDialog*>(widget) || widget->windowType() == Qt::Popup))
            keep_on_top(*widget);
        auto* dialog = qobject_cast<QDialog*>(object);
        if (!dialog)
            return false;
        if (shown && !dialog->parentWidget())
            put_above_host(*dialog);
        note_modal(dialog, shown && dialog->isModal());
        return false;
    }

    void put_above_host(QDialog& dialog) const {
        const uint64_t id = m_hooks.owner_window ? m_hooks.owner_window() : 0;
        QWindow* window = dialog.windowHandle();
        if (id == 0 || !window || window->transientParent() || QApplication::platformName() != "xcb")
            return;
        if (QWindow* owner = QWindow::fromWinId(id)) {
            owner->QObject::setParent(&dialog);
            window->setTransientParent(owner);
            const QRect area(owner->mapToGlobal(QPoint()), owner->size());
            if (!area.isEmpty())
                dialog.move(area.center() - dialog.rect().center());
        }
    }

    /// Called as the window is about to be mapped: the window manager reads the state then, and one that honours no
    /// state at all still stacks a newly raised window first.
    static void keep_on_top(QWidget& widget) {
        if (QWindow* window = widget.windowHandle())
            window->setFlags(window->flags() | Qt::WindowStaysOnTopHint);
        widget.raise();
        widget.activateWindow();
        // Once more after mapping, for a window manager that placed the window under the active one.
        QMetaObject::invokeMethod(
            &widget,
            [&widget] {
                if (widget.isVisible()) {
                    widget.raise();
                    widget.activateWindow();
                }
            },
            Qt::QueuedConnection);
    }

    void note_modal(const QDialog* dialog, bool modal) {
        const bool was_blocked = !m_modal.isEmpty();
        if (modal)
            m_modal.insert(dialog);
        else
            m_modal.remove(dialog);
        if (m_hooks.set_blocked && was_blocked == m_modal.isEmpty())
            m_hooks.set_blocked(!was_blocked);
    }

    void keep_host_alive() const {
        const bool waiting_for_user = !m_modal.isEmpty() || QApplication::activePopupWidget();
        // A copy, because one of the host's events may be the one that replaces the hooks.
        const std::function<void()> keep_alive = m_hooks.keep_alive;
        if (waiting_for_user && keep_alive && !qApp->property(kRunningPendingEvents).toBool())
            keep_alive();
    }

    HostHooks m_hooks;
    QTimer m_timer;
    QSet<const QDialog*> m_modal;
};

bool on_application_thread() {
    const auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    return application && application->thread() == QThread::currentThread();
}

}  // namespace

bool ensure_application() {
    if (!QCoreApplication::instance() && has_display())
        start_application();
    return on_application_thread() && !qApp->property(kDisplayUnreachable).toBool();
}

bool set_host_hooks(HostHooks hooks) {
    if (!ensure_application())
        return false;
    delete qApp->findChild<QObject*>(kHostLinkName, Qt::FindDirectChildrenOnly);
    new HostLink(std::move(hooks));
    return true;
}

void run_pending_events() {
    if (!on_application_thread())
        return;
    const QVariant before = qApp->property(kRunningPendingEvents);
    qApp->setProperty(kRunningPendingEvents, true);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    qApp->setProperty(kRunningPendingEvents, before);
}

}  // namespace ui
