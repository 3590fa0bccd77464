#include "tab_host.h"

#include <QPainter>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "framework/icons.h"

namespace {

constexpr int kLogoSize = 72;

/// Titles come from file names and web pages: nothing in them is a shortcut or markup.
QString tab_text(const std::string& title) {
    return QString::fromStdString(title).replace("&", "&&");
}

QString tip_text(const std::string& tip) {
    return "<p style='white-space:pre'>" + QString::fromStdString(tip).toHtmlEscaped() + "</p>";
}

/// Many tabs shrink to share the width, and past that the bar scrolls. A title is shortened in its middle, and never
/// below its first and last few characters, by which similar names still differ.
class DocumentTabs final : public QTabBar {
public:
    static constexpr qsizetype kKeptAtStart = 6;
    static constexpr qsizetype kKeptAtEnd = 6;

protected:
    QSize minimumTabSizeHint(int index) const override {
        QSize size = tabSizeHint(index);
        const QString title = tabText(index).replace("&&", "&");
        if (title.size() > kKeptAtStart + kKeptAtEnd + 1) {
            const QString kept = title.left(kKeptAtStart) + QChar(0x2026) + title.right(kKeptAtEnd);
            size.rwidth() -= fontMetrics().horizontalAdvance(title) - fontMetrics().horizontalAdvance(kept);
        }
        return size;
    }
};

}  // namespace

TabHost::TabHost(const AppConfig& config, QWidget* parent)
    : QWidget(parent), m_config(config), m_tabs(new DocumentTabs), m_pages(new QStackedWidget) {
    m_tabs->setObjectName("documents");
    m_tabs->setTabsClosable(true);
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(false);
    m_tabs->setElideMode(Qt::ElideMiddle);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setFocusPolicy(Qt::NoFocus);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins({});
    column->setSpacing(1);  // The rule below the tabs shows through.
    column->addWidget(m_tabs);
    column->addWidget(m_pages, 1);
    m_tabs->setHidden(config.HideTabbar);

    connect(m_tabs, &QTabBar::currentChanged, this, &TabHost::show_page);
    connect(m_tabs, &QTabBar::tabCloseRequested, this, [this](int index) { on_close_clicked(m_pages->widget(index)); });
    connect(m_pages, &QStackedWidget::widgetRemoved, m_tabs, &QTabBar::removeTab);
}

TabHost::~TabHost() {
    m_tabs->disconnect(this);
}

void TabHost::add_page(QWidget* page, const std::string& title, const std::string& tip, const QIcon& icon) {
    m_pages->addWidget(page);
    m_tabs->setTabToolTip(m_tabs->addTab(icon, tab_text(title)), tip_text(tip));
    activate(page);
}

void TabHost::set_title(QWidget* page, const std::string& title) {
    m_tabs->setTabText(m_pages->indexOf(page), tab_text(title));
}

void TabHost::activate(QWidget* page) {
    m_tabs->setCurrentIndex(m_pages->indexOf(page));
}

QWidget* TabHost::active_page() const {
    return m_pages->currentWidget();
}

std::optional<QRect> TabHost::page_area() const {
    if (m_pages->count() == 0)
        return std::nullopt;
    return QRect(m_pages->mapToGlobal(QPoint(0, 0)), mapToGlobal(QPoint(width(), height())) - QPoint(1, 1));
}

void TabHost::show_page(int index) {
    m_pages->setCurrentIndex(index);
    on_active_changed();
    update();
}

void TabHost::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (active_page()) {
        painter.fillRect(0, m_pages->y() - 1, width(), 1, palette().midlight());
        return;
    }
    QRect logo(0, 0, kLogoSize, kLogoSize);
    logo.moveCenter(rect().center() - QPoint(0, kLogoSize));
    if (!m_config.HideLogo)
        reader_icon("logo").paint(&painter, logo);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawText(rect(), Qt::AlignCenter, "按 Ctrl+O 打开 PDF 文件，或把文件拖到这里");
}
