#pragma once

#include <QTimer>
#include <QWidget>

#include "look.h"
#include "tray/key_tray_config.h"
#include "tray/window_rules.h"

/// The reminder that pops up above the notification area: a greeting, the reminder sentence and two web links.
/// One lives for the whole run and is only shown and hidden.
class CShowInfonDlg final : public QWidget {
public:
    static constexpr int kWidth = 340;
    static constexpr int kHeight = 240;

    explicit CShowInfonDlg(const KeyTrayConfig& config);

    /// Fills in the greeting and the sentence, and moves the window into the corner of the work area.
    void SetRemind(const std::string& user_name, const std::string& sentence);
    /// Shows it for the configured time.
    void Popup();
    /// The timer's second: counts off the time that the pointer spends off the window.
    void Tick();

    QString greeting() const { return m_greeting->text(); }
    QString sentence() const { return m_sentence->text(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OpenAddress(std::string_view setting) const;

    const KeyTrayConfig& m_config;
    QLabel* m_greeting;
    QLabel* m_sentence;
    QTimer m_timer;
    HideCountdown m_countdown;
};

/// The bottom-right corner of the primary screen's work area, for a window of this size.
QPoint corner_of_work_area(QSize size);
