#pragma once

#include <QDialog>

#include "MHQMsg.h"
#include "common/app_config.h"

class QLayout;
class QPushButton;

/// An icon, the message beside it, and the buttons below.
class MHQMsgDlg final : public QDialog {
public:
    static constexpr QColor kBackground{219, 223, 227};

    MHQMsgDlg(const std::string& text, MSG_LEVEL level, const AppConfig& config, QWidget* parent);

    /// Fits the box to its content, and centres it on its parent or on the primary screen.
    void place(bool centre_on_parent);

protected:
    /// As in any desktop message box, Ctrl+C copies the text, to be quoted in a report.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLayout* make_buttons(MSG_LEVEL level);
    void start_countdown(int seconds);
    void show_countdown();

    QString m_text;
    QPushButton* m_ok = nullptr;
    int m_countdown = 0;
};
