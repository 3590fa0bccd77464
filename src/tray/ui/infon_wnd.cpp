#include "infon_wnd.h"

#include <QCursor>
#include <QPainter>

#include "show_info_dlg.h"
#include "tray/outside_programs.h"

namespace {

constexpr int kHeaderHeight = 37;
constexpr int kTabStripHeight = 28;
constexpr int kBrowserBottom = 283;  // in the body, below the header
constexpr int kNoticeBarHeight = 30;
constexpr int kDuration = 10;
constexpr auto kNoticeScroll = std::chrono::milliseconds(400);

QString q(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

}  // namespace

CVemoInfonWnd::CVemoInfonWnd() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setWindowTitle(QStringLiteral("证书应用资讯"));
    setWindowIcon(look::tray_icon());
    resize(kWidth, kHeight);

    auto* logo = new QLabel(this);
    logo->setPixmap(look::little_logo());
    logo->move(8, 6);
    m_header = look::plain_label(this, {}, look::kHeadline, look::font("0000"));
    m_header->setGeometry(40, 9, kWidth - 40 - 36, 20);
    auto* close = new look::PictureButton(this, look::close_button(33, 30), QStringLiteral("关闭窗口"));
    close->move(kWidth - 32, 0);
    close->clicked = [this] {
        m_second_timer.stop();
        hide();
    };

    // The tab strip: three tabs, each but the first behind a separator, and two arrows on the right.
    const int lefts[] = {20, 85, 170, 255};
    for (size_t i = 0; i < ChannelTabs::kVisibleTabs; ++i) {
        auto* panel = new QWidget(this);
        panel->setGeometry(lefts[i], kHeaderHeight, lefts[i + 1] - lefts[i], kTabStripHeight);
        const int text_left = i == 0 ? 0 : 20;
        if (i > 0)
            look::plain_label(panel, QStringLiteral("|"), look::kSeparator, look::font("0000"))->move(0, 4);
        auto* title = new look::LinkLabel(panel, {}, look::kLink, look::font("0000"));
        title->set_hover(look::kTabHover, look::font("0000"));
        title->move(text_left, 4);
        title->clicked = [this, i] { OnTabClick(i); };
        m_tabs.push_back({panel, title});
    }
    m_left = new look::PictureButton(this, look::tab_arrow(true), QStringLiteral("lift"));
    m_left->move(kWidth - 53, kHeaderHeight + 1);
    m_left->clicked = [this] { OnTabLeft(); };
    m_right = new look::PictureButton(this, look::tab_arrow(false), QStringLiteral("right"));
    m_right->move(kWidth - 30, kHeaderHeight + 1);
    m_right->clicked = [this] { OnTabRight(); };

    // The notice bar lies under the browser until the window grows to uncover it.
    m_notice_bar = new QWidget(this);
    m_notice_bar->setAutoFillBackground(true);
    QPalette bar = m_notice_bar->palette();
    bar.setColor(QPalette::Window, look::kNoticeBar);
    m_notice_bar->setPalette(bar);
    auto* sign = new QLabel(m_notice_bar);
    sign->setPixmap(look::notice_sign());
    sign->move(8, 0);
    m_notice = new look::LinkLabel(m_notice_bar, QStringLiteral("通知"), look::kHeadline, look::font("0000"));
    m_notice->set_hover(look::kHeadline, look::font("0002"));
    m_notice->move(75, 7);
    m_notice->clicked = [this] { OpenNotice(); };

    m_browser = new CWHHtmlContainerWindow(this);
    m_browser->setGeometry(0, kHeaderHeight + kTabStripHeight, kWidth, kBrowserBottom - kTabStripHeight);

    m_second_timer.setInterval(1000);
    QObject::connect(&m_second_timer, &QTimer::timeout, this, [this] { Tick(); });
    m_notice_timer.setInterval(kNoticeScroll);
    QObject::connect(&m_notice_timer, &QTimer::timeout, this, [this] { ScrollNotice(); });
    restart_countdown();
}

void CVemoInfonWnd::SetRemind(const std::string& user_name, const std::string& sentence) {
    m_strHeadUser = user_name;
    m_strHeadText = sentence;
}

void CVemoInfonWnd::InitLinks(const TitledAddresses& links) {
    m_header->setText(QStringLiteral("你好，%1!%2").arg(q(m_strHeadUser), q(m_strHeadText)));
    SetLinkTabs(links);
}

void CVemoInfonWnd::UpdateLinks(const TitledAddresses& links) {
    m_bHasNotices = false;
    m_header->setText(QStringLiteral("你好，%1!%2").arg(q(m_strHeadUser), q(m_strHeadText)));
    restart_countdown();
    SetLinkTabs(links);
}

void CVemoInfonWnd::SetLinkTabs(const TitledAddresses& links) {
    m_channels.set(links);
    m_left->setVisible(m_channels.has_arrows());
    m_right->setVisible(m_channels.has_arrows());
    show_tab_titles();
    mark_current(0);
    if (const auto first = m_channels.address_of_tab(0))
        m_browser->Navigate(nullptr, *first);
}

void CVemoInfonWnd::SetNotices(const TitledAddresses& notices) {
    m_bHasNotices = true;
    m_ticker.set(notices);
    if (isVisible())
        m_notice_timer.start();
}

void CVemoInfonWnd::ShowAtTray() {
    const int height = kHeight + (m_bHasNotices ? kNoticeBarHeight : 0);
    resize(kWidth, height);
    move(corner_of_work_area(size()));
    show();
    raise();
}

void CVemoInfonWnd::OnTabClick(size_t tab) {
    if (const auto address = m_channels.address_of_tab(tab)) {
        mark_current(tab);
        m_browser->Navigate(nullptr, *address);
    }
}

void CVemoInfonWnd::OnTabLeft() {
    if (const auto address = m_channels.go_left()) {
        show_tab_titles();
        mark_current(0);
        m_browser->Navigate(nullptr, *address);
    }
}

void CVemoInfonWnd::OnTabRight() {
    if (const auto address = m_channels.go_right()) {
        show_tab_titles();
        mark_current(0);
        m_browser->Navigate(nullptr, *address);
    }
}

void CVemoInfonWnd::OpenNotice() const {
    open_in_browser(m_ticker.current_address());
}

void CVemoInfonWnd::Tick() {
    if (m_countdown.tick(frameGeometry().contains(QCursor::pos()))) {
        m_second_timer.stop();
        hide();
    }
}

void CVemoInfonWnd::ScrollNotice() {
    m_notice->setText(q(m_ticker.tick()));
    m_notice->adjustSize();
}

QStringList CVemoInfonWnd::tab_titles() const {
    QStringList titles;
    for (const Tab& tab : m_tabs) {
        if (!tab.panel->isHidden())
            titles << tab.title->text();
    }
    return titles;
}

void CVemoInfonWnd::show_tab_titles() {
    const auto titles = m_channels.visible_titles();
    for (size_t i = 0; i < m_tabs.size(); ++i) {
        m_tabs[i].panel->setVisible(i < titles.size());
        m_tabs[i].title->setText(i < titles.size() ? q(titles[i]) : QString());
        m_tabs[i].title->adjustSize();
    }
    m_left->setEnabled(m_channels.can_go_left());
    m_right->setEnabled(m_channels.can_go_right());
    m_left->setPixmap(look::tab_arrow(true));
    m_right->setPixmap(look::tab_arrow(false));
}

void CVemoInfonWnd::mark_current(size_t current) {
    for (size_t i = 0; i < m_tabs.size(); ++i) {
        const QFont font = look::font(i == current ? "0104" : "0000");
        m_tabs[i].title->set_plain_font(font);
        m_tabs[i].title->set_hover(look::kTabHover, font);
    }
}

void CVemoInfonWnd::restart_countdown() {
    m_countdown.start(kDuration);
    m_second_timer.start();
}

void CVemoInfonWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    look::paint_band(painter, 0, kHeaderHeight, width(), QColor(0xff, 0xf4, 0xf4), QColor(0xf7, 0xd9, 0xd9));
    look::paint_band(painter, kHeaderHeight, kTabStripHeight, width(), QColor(0xfb, 0xfc, 0xfd),
                     QColor(0xe8, 0xec, 0xf1));
    painter.setPen(look::kTabHover);
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

void CVemoInfonWnd::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_notice_bar->setGeometry(1, height() - kNoticeBarHeight, width() - 2, kNoticeBarHeight - 1);
    look::round_corners(this);
}

// The notices scroll only while they can be seen; where the scrolling stood is kept.
void CVemoInfonWnd::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_ticker.empty())
        m_notice_timer.start();
}

void CVemoInfonWnd::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_notice_timer.stop();
}
