#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "CertPeekUI.h"
#include "certificate_facts.h"
#include "ui/widget_port.h"

namespace {

constexpr int kValueWidth = 560;

QLabel* heading(const std::string& text, int extra_points) {
    auto* label = new QLabel;
    QFont font = label->font();
    font.setPointSize(font.pointSize() + extra_points);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    label->setText(
        label->fontMetrics().elidedText(QString::fromStdString(text).simplified(), Qt::ElideRight, kValueWidth));
    return label;
}

/// A field, so that a value of any length can be scrolled and copied.
QLineEdit* value_field(const std::string& text) {
    auto* field = new QLineEdit(QString::fromStdString(text));
    field->setReadOnly(true);
    field->setCursorPosition(0);
    field->setMinimumWidth(kValueWidth);
    return field;
}

void show_dialog(QWidget* owner, const CertificateFacts& facts) {
    QDialog dialog(owner);
    dialog.setWindowTitle("证书信息");
    auto* form = new QFormLayout(&dialog);
    form->setContentsMargins(20, 20, 20, 16);
    form->setSpacing(10);
    form->addRow(heading(facts.holder, 6));
    form->addRow(heading("由 " + facts.issuer + " 颁发", 0));
    for (const CertificateFact& fact : facts.details)
        form->addRow(fact.label, value_field(fact.value));

    auto* buttons = new QDialogButtonBox;
    buttons->addButton("确定", QDialogButtonBox::AcceptRole)->setFocus();
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    dialog.exec();
}

}  // namespace

int AW_ShowCertPeekUI(platform::WindowHandle owner, const unsigned char* der, int length) {
    const auto facts = der && length > 0 ? read_certificate_facts({der, static_cast<size_t>(length)}) : std::nullopt;
    if (!facts)
        return kCertPeekInvalidCertificate;
    show_dialog(ui::widget_of(owner), *facts);
    return 0;
}
