#pragma once

#include <QMenu>
#include <QSystemTrayIcon>
#include <memory>

#include "infon_wnd.h"
#include "notice_client.h"
#include "platform/clock.h"
#include "show_info_dlg.h"
#include "tray/cert_expiry.h"
#include "tray/key_tray_config.h"
#include "tray/notice_exchange.h"
#include "tray/tray_log.h"

/// The tray's heart, which is never shown: the icon and its menu, what happens when a key is plugged in, and the
/// two windows that it leads to.
class CMainDlg final : public QObject {
public:
    CMainDlg(const KeyTrayConfig& config, const TrayLog& log, platform::Clock& clock = platform::system_clock());
    ~CMainDlg() override;

    /// Puts the icon into the notification area, with its tip "钥匙伴侣" and its menu.
    void InitTrayIcon();

    /// A key of the model "VVVV_PPPP" was plugged in. A known model leads to the expiry check, and then to the
    /// notices of the notice server or, without one, to the reminder.
    void OnKeyArrival(const std::string& vid_pid);
    /// Asks the notice server, and shows its channels, or the reminder when it gives none.
    void OnShowNotice();
    /// Asks the user, and ends the tray and the assistant.
    void OnExit();

    CShowInfonDlg& reminder() { return m_show_info; }
    const QSystemTrayIcon& tray_icon() const { return m_tray; }
    CVemoInfonWnd* notice_window() { return m_infoWnd.get(); }
    const KeyHolder& holder() const { return m_holder; }
    const NoticeItems& items() const { return m_items; }
    /// How many notice cycles have ended, for those who wait for one.
    int notice_cycles() const { return m_notice_cycles; }
    /// How long the notice server may take. The default suits a person.
    void set_server_patience(std::chrono::milliseconds patience) {
        m_notice_client = std::make_unique<NoticeClient>(patience);
    }

private:
    /// Whether a reminder is due; leaves what it learnt of the key in `m_holder`.
    bool CheckCertExpiry(const std::string& vid_pid);
    int GetKeyCount() const;
    /// Asks the notice server for the notices of the environment, and fills `m_items` from the reply.
    void RequestNotices(const std::string& env_sn, std::function<void()> then);
    void ShowNotices();
    void ShowReminder();

    const KeyTrayConfig& m_config;
    const TrayLog& m_log;
    CertExpiryCheck m_check;
    KeyHolder m_holder;
    /// The user name and sentence for the notice window's header, as they were when the cycle began.
    std::pair<std::string, std::string> m_head;
    NoticeItems m_items;
    CShowInfonDlg m_show_info;
    std::unique_ptr<CVemoInfonWnd> m_infoWnd;
    std::unique_ptr<NoticeClient> m_notice_client = std::make_unique<NoticeClient>();
    QSystemTrayIcon m_tray;
    QMenu m_menu;
    int m_notice_cycles = 0;
};
