#include "notice_page.h"

#include <unistd.h>

#include <QEvent>
#include <QLoggingCategory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWheelEvent>

namespace {

/// Takes the address of a page that a link or a script wanted in a new window, and is gone again.
class NewWindowCatcher final : public QWebEnginePage {
public:
    NewWindowCatcher(QWebEngineProfile* profile, std::function<void(const QUrl&)> caught)
        : QWebEnginePage(profile, profile), m_caught(std::move(caught)) {}

protected:
    bool acceptNavigationRequest(const QUrl& address, NavigationType, bool) override {
        if (m_caught)
            m_caught(address);
        deleteLater();
        return false;
    }

private:
    std::function<void(const QUrl&)> m_caught;
};

class QuietPage final : public QWebEnginePage {
public:
    QuietPage(QWebEngineProfile* profile, std::function<void(const QUrl&)> new_window)
        : QWebEnginePage(profile, profile), m_new_window(std::move(new_window)) {
        settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    }

protected:
    QWebEnginePage* createWindow(WebWindowType) override { return new NewWindowCatcher(profile(), m_new_window); }
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }

private:
    std::function<void(const QUrl&)> m_new_window;
};

class NoticePage final : public QWebEngineView {
public:
    NoticePage(QWidget* parent, const NoticePageEvents& events) : QWebEngineView(parent) {
        // A profile without a name keeps nothing on disk. It owns the page, so that it goes last.
        setPage(new QuietPage(new QWebEngineProfile(this), events.new_window));
        setContextMenuPolicy(Qt::NoContextMenu);
        setAcceptDrops(false);
        connect(this, &QWebEngineView::loadFinished, this, [this, loaded = events.loaded](bool ok) {
            if (loaded)
                loaded(url(), ok);
        });
    }

    /// The page's own widget gets the wheel, so it is watched there.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Wheel)
            return QWebEngineView::eventFilter(watched, event);
        const bool up = static_cast<QWheelEvent*>(event)->angleDelta().y() >= 0;
        page()->runJavaScript(up ? QStringLiteral("window.scrollBy(0, -40)")
                                 : QStringLiteral("window.scrollBy(0, 40)"));
        return true;
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ChildPolished && focusProxy())
            focusProxy()->installEventFilter(this);
        return QWebEngineView::event(event);
    }
};

}  // namespace

QWidget* create_notice_page(QWidget* parent, const NoticePageEvents& events) {
    // The engine refuses to run as root with its sandbox on.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Loaded this late, it has no OpenGL context to share with the application, and must do without.
    QLoggingCategory::setFilterRules("qt.webenginecontext=false");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    // Drawing through OpenGL would make Qt destroy the window and create it anew.
    qputenv("QT_QUICK_BACKEND", "software");
    return new NoticePage(parent, events);
}

void load_notice_page(QWidget* page, const QUrl& address) {
    if (auto* view = dynamic_cast<QWebEngineView*>(page))
        view->load(address);
}
