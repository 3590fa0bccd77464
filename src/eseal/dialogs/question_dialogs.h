#pragma once

#include <QDialog>

#include "eseal/seal_ui.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace eseal {

/// Picks a certificate and takes its PIN.
class CSelectUser final : public QDialog {
public:
    CSelectUser(std::vector<KeyUser> users, const std::string& chosen, QWidget* parent);

    /// After OK.
    Credentials credentials() const;

    void accept() override;

private:
    std::vector<KeyUser> m_users;
    QComboBox* m_user;
    QLineEdit* m_pin;
};

/// Sets the size of a seal by percentage, width or height. The other two follow, so the picture keeps its proportions.
class CDSetDisSize final : public QDialog {
public:
    CDSetDisSize(DisplaySize current, PixelSize natural, QWidget* parent);

    DisplaySize display_size() const { return m_size; }

    void accept() override;

private:
    void show_size(DisplaySize size, const QSpinBox* being_typed_in);

    DisplaySize m_size;
    QSpinBox* m_percent;
    QSpinBox* m_width;
    QSpinBox* m_height;
};

/// Takes the note that is signed with a seal.
class CDNoteSimple final : public QDialog {
public:
    CDNoteSimple(const std::string& note, QWidget* parent);

    /// Lines end with CR LF.
    QString note() const;

    void accept() override;

private:
    QPlainTextEdit* m_text;
};

}  // namespace eseal
