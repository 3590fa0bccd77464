#pragma once

#include <QTimer>
#include <QWidget>

#include "platform/library.h"

/// The notice window's browser view. It shows an address half a second after it is asked to, so that only the last
/// of quick requests is loaded; stays white until a page has loaded without error, and keeps the previous page when a
/// later one fails. Pages that want a new window go to the user's browser when they are on the web.
/// The web engine is started when the first page is loaded.
class CWHHtmlContainerWindow final : public QWidget {
public:
    explicit CWHHtmlContainerWindow(QWidget* parent);

    /// `fallback` is shown in place of an address that fails to load; null keeps the one given before.
    /// Only http and https addresses are loaded.
    void Navigate(const std::string* fallback, const std::string& address);

    /// The address last asked for.
    const std::string& requested_address() const { return m_strUrl; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void load(const std::string& address);
    void on_loaded(const QUrl& address, bool ok);
    bool make_page();

    platform::Library m_engine;
    void (*m_load)(QWidget*, const QUrl&) = nullptr;
    QWidget* m_page = nullptr;
    std::string m_strUrl;
    std::string m_strFallbackUrl;
    bool m_bNavError = false;
    QTimer m_timer;
};
