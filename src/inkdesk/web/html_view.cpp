#include "html_view.h"

#include <unistd.h>

#include <QLoggingCategory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

constexpr char kRequestScheme[] = "inkdesk";

class SilentPage final : public QWebEnginePage {
public:
    SilentPage(QObject* parent, std::function<void(const QString&)> on_request)
        : QWebEnginePage(parent), m_on_request(std::move(on_request)) {}

protected:
    bool acceptNavigationRequest(const QUrl& address, NavigationType, bool) override {
        if (address.scheme() != kRequestScheme)
            return true;
        if (m_on_request)
            m_on_request(address.path());
        return false;
    }

    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }

private:
    std::function<void(const QString&)> m_on_request;
};

class CHtmlView final : public QWebEngineView {
public:
    CHtmlView(QWidget* parent, const HtmlViewEvents& events) : QWebEngineView(parent) {
        setPage(new SilentPage(this, events.request));
        setContextMenuPolicy(Qt::NoContextMenu);
        setAcceptDrops(false);
        connect(this, &QWebEngineView::titleChanged, this, events.title_changed);
    }
};

}  // namespace

QWidget* create_html_view(QWidget* parent, const QUrl& address, const HtmlViewEvents& events) {
    // The engine refuses to run as root with its sandbox on.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Loaded this late, it has no OpenGL context to share with the application, and must do without.
    // Its start-up report would read that context all the same, and crash.
    QLoggingCategory::setFilterRules("qt.webenginecontext=false");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    auto* view = new CHtmlView(parent, events);
    view->load(address);
    return view;
}
