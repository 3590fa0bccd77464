#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QTimer>

/// The message dialogs that NoticeHost shows for its callers. Texts are shown as they are, never as markup.

/// The blue exclamation mark of type 1, the yellow one of type 2; any other type shows neither.
class CAlertMsg final : public QDialog {
public:
    CAlertMsg(const QString& caption, const QString& text, int32_t type);
};

/// OK ends it with kOk, Cancel, Esc and the close box with kCancel.
class CConfirmMsg final : public QDialog {
public:
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;
    CConfirmMsg(const QString& caption, const QString& text);
};

/// Asks for a masked text in a window without a caption bar, framed in blue and moved by dragging it anywhere.
class CPromptMsg final : public QDialog {
public:
    CPromptMsg(const QString& caption, const QString& text);
    QString entered() const { return m_entered; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QLineEdit* m_edit;
    QString m_entered;
    QPoint m_grip;
};

/// The waiting notice: a text beside a turning busy sign, framed in blue. The user can neither close it nor press it
/// away; only its caller hides it.
class CNoModalDlgMsg final : public QWidget {
public:
    CNoModalDlgMsg();
    void set_text(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    class QLabel* m_text;
    class BusySign* m_sign;
    QPoint m_grip;
};

/// Puts the window in the middle of the screen that holds the pointer, or over its owner.
void centre(QWidget* window);
