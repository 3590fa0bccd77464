#include "certlib/pin_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kMaxPinLength = 32;
constexpr int kDialogWidth = 340;

QLabel* plain_label(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

class PinDialog : public QDialog {
public:
    explicit PinDialog(const PinRequest& request) : QDialog(QApplication::activeWindow()) {
        setWindowTitle("验证证书密码");
        setMinimumWidth(kDialogWidth);
        m_pin->setEchoMode(QLineEdit::Password);
        m_pin->setMaxLength(kMaxPinLength);

        auto* layout = new QVBoxLayout(this);
        layout->addWidget(plain_label(QString("请输入“%1”的证书密码：").arg(QString::fromStdString(request.user))));
        layout->addWidget(m_pin);
        if (request.rejected) {
            QLabel* warning = plain_label(QString("密码输入有误，你还有%1次尝试机会！").arg(request.tries_left));
            warning->setStyleSheet("color: #c01c28");
            layout->addWidget(warning);
        }
        layout->addWidget(make_buttons());
    }

    /// Qt clears the memory of a password field itself when the field goes away.
    SecretBytes pin() const {
        QByteArray text = m_pin->text().toUtf8();
        const auto size = static_cast<size_t>(text.size());
        SecretBytes secret(ByteView(std::string_view(text.constData(), size)));
        wipe(text.data(), size);
        return secret;
    }

private:
    QDialogButtonBox* make_buttons() {
        auto* buttons = new QDialogButtonBox;
        QPushButton* ok = buttons->addButton("确定", QDialogButtonBox::AcceptRole);
        buttons->addButton("取消", QDialogButtonBox::RejectRole)->setAutoDefault(false);
        // A stray Enter must not use up a try.
        ok->setEnabled(false);
        ok->setDefault(true);
        connect(m_pin, &QLineEdit::textChanged, ok, [ok](const QString& text) { ok->setEnabled(!text.isEmpty()); });
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        return buttons;
    }

    QLineEdit* m_pin = new QLineEdit(this);
};

}  // namespace

std::optional<SecretBytes> ask_for_pin(const PinRequest& request) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return std::nullopt;
    PinDialog dialog(request);
    return dialog.exec() == QDialog::Accepted ? std::optional(dialog.pin()) : std::nullopt;
}
