#include "main_dlg.h"

#include <QApplication>
#include <QMessageBox>

#include "certlib/zrq_util.h"
#include "tray/outside_programs.h"

CMainDlg::CMainDlg(const KeyTrayConfig& config, const TrayLog& log, platform::Clock& clock)
    : m_config(config), m_log(log), m_check(config, log, clock), m_show_info(config) {}

CMainDlg::~CMainDlg() = default;

void CMainDlg::InitTrayIcon() {
    m_menu.addAction(QStringLiteral("环境检测"), [] { start_key_mate(); });
    m_menu.addSeparator();
    m_menu.addAction(QStringLiteral("退出"), this, [this] { OnExit(); });
    m_tray.setIcon(look::tray_icon());
    m_tray.setToolTip(QStringLiteral("钥匙伴侣"));
    m_tray.setContextMenu(&m_menu);
    QObject::connect(&m_tray, &QSystemTrayIcon::activated, this, [](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            start_key_mate();
    });
    m_tray.show();
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        auto* box =
            new QMessageBox(QMessageBox::NoIcon, QString(), QStringLiteral("Unable to Set Tary Icon"), QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
}

void CMainDlg::OnKeyArrival(const std::string& vid_pid) {
    if (!m_config.key_name(vid_pid))
        return;
    m_log.write("\r\n@插入了一个UsbKey设备======");
    if (GetKeyCount() >= 2) {
        m_log.write("UsbKey设备超过两个");
        return;
    }
    ZRQUtil library;
    const bool due = m_check.run(library, vid_pid);
    m_holder = m_check.holder();
    if (!m_config.without_notice_server() && NoticeClient::is_server_address(m_config.wlan("AdapterAdress"))) {
        m_head = {m_holder.user_name, m_holder.remind_text};
        QMetaObject::invokeMethod(
            this, [this] { OnShowNotice(); }, Qt::QueuedConnection);
        return;
    }
    if (due) {
        m_log.write("检查证书有效期完成");
        ShowReminder();
    }
}

int CMainDlg::GetKeyCount() const {
    ZRQUtil library;
    return library.device_count().value_or(-1);
}

void CMainDlg::OnShowNotice() {
    const KeyIdentifiers ids{m_holder.entity_id, m_holder.env_sn};
    m_notice_client->post(m_config.wlan("AdapterAdress"), notice_request_body(m_holder.env_sn),
                          [this, ids](const std::string& reply) {
                              parse_notice_reply(reply, ids, m_items);
                              ShowNotices();
                              ++m_notice_cycles;
                          });
}

void CMainDlg::ShowNotices() {
    if (m_items.links.empty()) {
        m_log.write("请求适配器消息为空，展示默认页面");
        ShowReminder();
        return;
    }
    if (m_info_wnd) {
        m_info_wnd->SetRemind(m_head.first, m_head.second);
        m_info_wnd->UpdateLinks(m_items.links);
    } else {
        m_info_wnd = std::make_unique<CVemoInfonWnd>();
        m_info_wnd->SetRemind(m_head.first, m_head.second);
        m_info_wnd->InitLinks(m_items.links);
    }
    if (!m_items.notices.empty())
        m_info_wnd->SetNotices(m_items.notices);
    m_info_wnd->ShowAtTray();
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
    m_info_wnd.reset();
    end_key_mate();
    m_tray.hide();
    QApplication::exit(0);
}
