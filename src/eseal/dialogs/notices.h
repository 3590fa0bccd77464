#pragma once

#include <QDialog>
#include <QLabel>
#include <QTimer>

class QProgressBar;

/// The two windows that ask nothing. Neither takes the keyboard from the document.
namespace eseal {

class CFrProgressDlg final : public QDialog {
public:
    CFrProgressDlg();

    void set_progress(int position, const QString& text);

private:
    QLabel* m_text;
    QProgressBar* m_bar;
};

class SealTip final : public QLabel {
public:
    SealTip();

    /// Appears beside the mouse pointer, and goes away by itself.
    void show_markup(const QString& markup);

private:
    QTimer m_timeout;
};

}  // namespace eseal
