#include "password_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CDlgPdfPassword::CDlgPdfPassword(QWidget* parent) : QDialog(parent), m_password(new QLineEdit) {
    setWindowTitle("密码输入框");
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMinimumWidth(300);

    auto* buttons = new QDialogButtonBox;
    buttons->addButton("确定", QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton("取消", QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(14);
    column->addWidget(new QLabel("该文档设置了密码, 请输入密码:"));
    column->addWidget(m_password);
    column->addWidget(buttons);
}

QString CDlgPdfPassword::password() const {
    return m_password->text();
}
