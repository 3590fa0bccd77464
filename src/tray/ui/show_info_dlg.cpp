#include "show_info_dlg.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "tray/outside_programs.h"

namespace {

constexpr int kHeaderHeight = 30;
constexpr int kFooterHeight = 10;

QString q(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

}  // namespace

QPoint corner_of_work_area(QSize size) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    return {area.right() + 1 - size.width(), area.bottom() + 1 - size.height()};
}

CShowInfonDlg::CShowInfonDlg(const KeyTrayConfig& config)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_config(config) {
    setWindowTitle(QStringLiteral("凭证应用舱"));
    setWindowIcon(look::tray_icon());
    setFixedSize(kWidth, kHeight);

    auto* close = new look::PictureButton(this, look::close_button(42, 26), QStringLiteral("关闭"));
    close->move(kWidth - 43, 1);
    close->clicked = [this] {
        m_timer.stop();
        hide();
    };

    const QFont plain = look::font("0000");
    const auto body = [](int x, int y) { return QPoint(x, kHeaderHeight + y); };
    m_greeting = look::plain_label(this, QStringLiteral("%s,你好，"), look::kText, look::font("0104"));
    m_greeting->move(body(20, 20));
    m_sentence = look::plain_label(this, {}, look::kText, plain);
    m_sentence->move(body(35, 60));

    // The two web lines, which go when there is no notice server.
    const bool web_lines = !m_config.without_notice_server();
    const struct {
        int y;
        const char* text;
        int link_x;
        const char* link;
        const char* setting;
    } lines[] = {
        {90, "如果证书即将到期，进入", 170, "更新服务", "UpdateAdress"},
        {120, "证书应用直通车：进入", 160, "自助服务平台", "HelpAdress"},
    };
    auto* first_bullet = new QLabel(this);
    first_bullet->setPixmap(look::bullet());
    first_bullet->move(body(20, 63));
    for (const auto& line : lines) {
        auto* mark = new QLabel(this);
        mark->setPixmap(look::bullet());
        mark->move(body(20, line.y + 3));
        auto* text = look::plain_label(this, QString::fromUtf8(line.text), look::kText, plain);
        text->move(body(35, line.y));
        auto* link = new look::LinkLabel(this, QString::fromUtf8(line.link), look::kLink, look::font("0002"));
        link->move(body(line.link_x, line.y));
        link->clicked = [this, setting = line.setting] { OpenAddress(setting); };
        for (QWidget* part : std::initializer_list<QWidget*>{mark, text, link})
            part->setVisible(web_lines);
    }

    m_timer.setInterval(1000);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
}

void CShowInfonDlg::SetRemind(const std::string& user_name, const std::string& sentence) {
    m_greeting->setText(QStringLiteral("你好!%1，钥匙伴侣提醒您：").arg(q(user_name)));
    m_greeting->adjustSize();
    m_sentence->setText(q(sentence));
    m_sentence->adjustSize();
    move(corner_of_work_area(size()));
    update();
}

void CShowInfonDlg::Popup() {
    m_countdown.start(m_config.GetShowDuration());
    m_timer.start();
    show();
    raise();
    activateWindow();
}

void CShowInfonDlg::Tick() {
    if (m_countdown.tick(frameGeometry().contains(QCursor::pos()))) {
        m_timer.stop();
        hide();
    }
}

void CShowInfonDlg::OpenAddress(std::string_view setting) const {
    const std::string address = m_config.ReadWlanSetting(setting);
    if (!address.empty())
        open_in_browser(address);
}

void CShowInfonDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    look::paint_band(painter, 0, kHeaderHeight, width(), QColor(0xe9, 0xf1, 0xfb), QColor(0xc9, 0xdc, 0xf2));
    painter.fillRect(0, kHeaderHeight, width(), height() - kHeaderHeight, Qt::white);
    painter.fillRect(0, height() - kFooterHeight, width(), kFooterHeight, QColor(0xf3, 0xf6, 0xfa));
    painter.setPen(QColor(0x2b, 0x4d, 0x7a));
    painter.setFont(look::font("0104"));
    painter.drawPixmap(8, 3, look::little_logo());
    painter.drawText(QRect(38, 0, width() - 90, kHeaderHeight), Qt::AlignVCenter, windowTitle());
    painter.setPen(QColor(0x8d, 0xa6, 0xc4));
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

void CShowInfonDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    look::round_corners(this);
}
