#pragma once

#include <QDialog>

class QLineEdit;

/// Asks for the password of a protected PDF.
class CDlgPdfPassword final : public QDialog {
public:
    explicit CDlgPdfPassword(QWidget* parent);

    QString password() const;

private:
    QLineEdit* m_password;
};
