#include "html_container.h"

#include <QPainter>

#include "notice_page.h"
#include "tray/notice_exchange.h"
#include "tray/outside_programs.h"

namespace {

constexpr auto kNavigationDelay = std::chrono::milliseconds(500);

}  // namespace

CWHHtmlContainerWindow::CWHHtmlContainerWindow(QWidget* parent) : QWidget(parent) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(kNavigationDelay);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { load(m_strUrl); });
}

void CWHHtmlContainerWindow::Navigate(const std::string* fallback, const std::string& address) {
    if (fallback)
        m_strFallbackUrl = *fallback;
    m_strUrl = address;
    m_bNavError = false;
    m_timer.start();
}

bool CWHHtmlContainerWindow::make_page() {
    if (m_page)
        return true;
    m_engine = platform::Library::named("VemoKeyTrayWeb");
    const auto create = m_engine.function<decltype(create_notice_page)>("create_notice_page");
    m_load = m_engine.function<decltype(load_notice_page)>("load_notice_page");
    if (!create || !m_load)
        return false;
    NoticePageEvents events;
    events.loaded = [this](const QUrl& address, bool ok) { on_loaded(address, ok); };
    events.new_window = [](const QUrl& address) { open_in_browser(address.toString().toStdString()); };
    m_page = create(this, events);
    m_page->setGeometry(rect());
    m_page->hide();
    return true;
}

void CWHHtmlContainerWindow::load(const std::string& address) {
    if (!is_web_address(address) || !make_page()) {
        m_bNavError = true;
        return;
    }
    m_load(m_page, QUrl(QString::fromStdString(address)));
}

void CWHHtmlContainerWindow::on_loaded(const QUrl& address, bool ok) {
    if (!ok) {
        if (address == QUrl(QString::fromStdString(m_strUrl)) && !m_strFallbackUrl.empty() &&
            m_strFallbackUrl != m_strUrl) {
            m_strUrl = m_strFallbackUrl;
            load(m_strUrl);
        } else {
            m_bNavError = true;
        }
        return;
    }
    if (!m_bNavError)
        m_page->show();
}

void CWHHtmlContainerWindow::paintEvent(QPaintEvent*) {
    if (!m_page || !m_page->isVisible())
        QPainter(this).fillRect(rect(), Qt::white);
}

void CWHHtmlContainerWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_page)
        m_page->setGeometry(rect());
}
