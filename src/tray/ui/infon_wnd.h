#pragma once

#include <QTimer>
#include <QWidget>

#include "html_container.h"
#include "look.h"
#include "tray/window_rules.h"

/// The notice window that slides in above the notification area: a greeting, up to three channel tabs over a browser
/// view, and a bar of scrolling notice titles. It is made by the first notice cycle that brings channels.
class CVemoInfonWnd final : public QWidget {
public:
    static constexpr int kWidth = 450;
    static constexpr int kHeight = 320;

    CVemoInfonWnd();

    void SetRemind(const std::string& user_name, const std::string& sentence);
    /// Fill a new window, or one that has been shown before, with channels.
    void InitLinks(const TitledAddresses& links);
    void UpdateLinks(const TitledAddresses& links);
    /// Starts the notice bar.
    void SetNotices(const TitledAddresses& notices);
    /// Places the window in the corner of the work area and shows it.
    void ShowAtTray();

    void OnTabClick(size_t tab);
    void OnTabLeft();
    void OnTabRight();
    void OpenNotice() const;
    /// The once-a-second timer, which hides the window ten seconds after the pointer left it.
    void Tick();
    /// The notice bar's timer.
    void ScrollNotice();

    QString header_text() const { return m_header->text(); }
    QStringList tab_titles() const;
    bool left_arrow_enabled() const { return m_left->isVisible() && m_left->isEnabled(); }
    bool right_arrow_enabled() const { return m_right->isVisible() && m_right->isEnabled(); }
    QString notice_text() const { return m_notice->text(); }
    CWHHtmlContainerWindow& browser() { return *m_browser; }
    /// Whether a timer of the window runs. None does while it is hidden, so that an idle tray sleeps.
    bool ticking() const { return m_second_timer.isActive() || m_notice_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void SetLinkTabs(const TitledAddresses& links);
    void show_tab_titles();
    void mark_current(size_t tab);
    void restart_countdown();

    std::string m_strHeadUser;
    std::string m_strHeadText;
    bool m_bHasNotices = false;
    QLabel* m_header;
    struct Tab {
        QWidget* panel;
        look::LinkLabel* title;
    };
    std::vector<Tab> m_tabs;
    look::PictureButton* m_left;
    look::PictureButton* m_right;
    CWHHtmlContainerWindow* m_browser;
    QWidget* m_notice_bar;
    look::LinkLabel* m_notice;
    ChannelTabs m_channels;
    NoticeTicker m_ticker;
    HideCountdown m_countdown;
    QTimer m_second_timer;
    QTimer m_notice_timer;
};
