#include "main_dlg.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>

#include "certlib/zrq_util.h"
#include "tray/outside_programs.h"

namespace {

/// A box without a caption of its own gets the program's name as its title: it is made wide enough for that name
/// beside the title bar's icon and buttons, which the window manager would otherwise cut it to make room for.
void fit_title(QMessageBox* box) {
    constexpr int kTitleBarExtras = 120;
    QFont title_font = box->font();
    title_font.setBold(true);
    const int wanted =
        QFontMetrics(title_font).horizontalAdvance(QGuiApplication::applicationDisplayName()) + kTitleBarExtras;
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

}  // namespace

CMainDlg::CMainDlg(const KeyTrayConfig& config, const TrayLog& log, platform::Clock& clock)
    : m_config(config), m_log(log), m_check(config, log, clock), m_show_info(config) {}

CMainDlg::~CMainDlg() = default;

void CMainDlg::InitTrayIcon() {
    m_menu.addAction(QStringLiteral("环境检测"), [] { StartKeyMate(); });
    m_menu.addSeparator();
    m_menu.addAction(QStringLiteral("退出"), this, [this] { OnExit(); });
    m_tray.setIcon(look::tray_icon());
    m_tray.setToolTip(QStringLiteral("钥匙伴侣"));
    m_tray.setContextMenu(&m_menu);
    QObject::connect(&m_tray, &QSystemTrayIcon::activated, this, [](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            StartKeyMate();
    });
    m_tray.show();
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        auto* box =
            new QMessageBox(QMessageBox::NoIcon, QString(), QStringLiteral("Unable to Set Tary Icon"), QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        fit_title(box);
        box->open();
    }
}

void CMainDlg::OnKeyArrival(const std::string& vid_pid) {
    if (!m_config.LookupKeyName(vid_pid))
        return;
    m_log.WriteLog("\r\n@插入了一个UsbKey设备======");
    if (GetKeyCount() >= 2) {
        m_log.WriteLog("UsbKey设备超过两个");
        return;
    }
    const bool due = CheckCertExpiry(vid_pid);
    if (!m_config.without_notice_server() &&
        NoticeClient::is_server_address(m_config.ReadWlanSetting("AdapterAdress"))) {
        m_head = {m_holder.user_name, m_holder.remind_text};
        QMetaObject::invokeMethod(
            this, [this] { OnShowNotice(); }, Qt::QueuedConnection);
        return;
    }
    if (due) {
        m_log.WriteLog("检查证书有效期完成");
        ShowReminder();
    }
}

bool CMainDlg::CheckCertExpiry(const std::string& vid_pid) {
    ZRQUtil library;
    const bool due = m_check.run(library, vid_pid);
    m_holder = m_check.holder();
    return due;
}

int CMainDlg::GetKeyCount() const {
    ZRQUtil library;
    return library.device_count().value_or(-1);
}

void CMainDlg::OnShowNotice() {
    RequestNotices(m_holder.env_sn, [this] {
        ShowNotices();
        ++m_notice_cycles;
    });
}

void CMainDlg::RequestNotices(const std::string& env_sn, std::function<void()> then) {
    const KeyIdentifiers ids{m_holder.entity_id, env_sn};
    m_notice_client->PostNoticeRequest(m_config.ReadWlanSetting("AdapterAdress"), notice_request_body(env_sn),
                                       [this, ids, then = std::move(then)](const std::string& reply) {
                                           ParseNoticeReply(reply, ids, m_items);
                                           then();
                                       });
}

void CMainDlg::ShowNotices() {
    if (m_items.links.empty()) {
        m_log.WriteLog("请求适配器消息为空，展示默认页面");
        ShowReminder();
        return;
    }
    if (m_infoWnd) {
        m_infoWnd->SetRemind(m_head.first, m_head.second);
        m_infoWnd->UpdateLinks(m_items.links);
    } else {
        m_infoWnd = std::make_unique<CVemoInfonWnd>();
        m_infoWnd->SetRemind(m_head.first, m_head.second);
        m_infoWnd->InitLinks(m_items.links);
    }
    if (!m_items.notices.empty())
        m_infoWnd->SetNotices(m_items.notices);
    m_infoWnd->ShowAtTray();
}

void CMainDlg::ShowReminder() {
    m_show_info.SetRemind(m_holder.user_name, m_holder.remind_text);
    m_show_info.Popup();
}

void CMainDlg::OnExit() {
    const auto answer =
        QMessageBox::warning(nullptr, QStringLiteral("提示"), QStringLiteral("你确定退出环境检测管理程序？"),
                             QMessageBox::Ok | QMessageBox::Cancel);
    if (answer != QMessageBox::Ok) {
        m_tray.show();
        return;
    }
    m_show_info.hide();
    m_infoWnd.reset();
    EndKeyMate();
    m_tray.hide();
    QApplication::exit(0);
}
