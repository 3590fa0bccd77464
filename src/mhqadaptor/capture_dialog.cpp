/*
 * Shows the modal signing dialog and turns its outcome into a code. Screen buttons and the
 * device's own buttons both lead to `press`, while a lost device leads to `fail`. The failure code
 * starts as cancelled, so a plain rejection returns that unless `fail` has stored another.
 */
#include "capture_dialog.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "common/log.h"

namespace {

/// Large enough for a finger or a pen.
constexpr QSize kButtonSize(112, 40);

QLabel* message_label(const AppConfig& config) {
    auto* label = new QLabel(QString::fromStdString(config.ShowMessage));
    // Plain text stops Qt from interpreting markup in the configured message.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(config.MessageFontHeight);
    label->setFont(font);
    return label;
}

}  // namespace

CaptureDialog::CaptureDialog(PenSource& source, platform::WindowHandle frame, const AppConfig& config)
    : QDialog(ui::widget_of(frame)),
      m_input(new CHWInput(source, frame,
                           {.on_written = [this] { update_buttons(); },
                            .on_button = [this](SignButton button) { press(button); },
                            .on_device_lost = [this] { fail(MHQAdaptor::kNoDevice); }})) {
    setWindowTitle("手写签名");
    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    if (config.MessageFontHeight > 0 && !config.ShowMessage.empty())
        column->addWidget(message_label(config));
    // The input window was made without a Qt parent; adding it to this layout makes the dialog its
    // parent and owner.
    column->addWidget(m_input);

    auto* row = new QHBoxLayout;
    column->addLayout(row);
    add_button(*row, "清除", SignButton::kClear);
    row->addStretch();
    add_button(*row, "取消", SignButton::kCancel);
    m_ok = add_button(*row, "确定", SignButton::kOk);
    m_ok->setDefault(true);
    m_ok->setEnabled(false);
}

uint32_t CaptureDialog::run(const Pen& pen) {
    // `fail` can run before the dialog is open, when `reject` has no event loop to end. The test
    // of `m_failure` below then keeps `exec` from starting.
    if (!m_input->begin(pen))
        fail(MHQAdaptor::kNoDevice);
    const bool accepted = m_failure == MHQAdaptor::kCancelled && exec() == QDialog::Accepted;
    m_input->end(accepted ? SignButton::kOk : SignButton::kCancel);
    return accepted ? 0 : m_failure;
}

QPushButton* CaptureDialog::add_button(QLayout& row, const char* text, SignButton button) {
    auto* widget = new QPushButton(text);
    widget->setMinimumSize(kButtonSize);
    // With auto-default off, Enter cannot move to Clear or Cancel with the focus; it belongs to
    // OK, which is made the default by hand.
    widget->setAutoDefault(false);
    row.addWidget(widget);
    connect(widget, &QPushButton::clicked, this, [this, button] { press(button); });
    return widget;
}

void CaptureDialog::press(SignButton button) {
    // The device can report a button while the dialog is not showing, and such a press must not
    // clear or close anything.
    if (!isVisible())
        return;
    switch (button) {
        case SignButton::kOk:
            // A device button bypasses the disabled state of the OK button, so the signature is
            // checked again here.
            if (handwriting().is_signature())
                accept();
            break;
        case SignButton::kCancel: reject(); break;
        case SignButton::kClear:
            m_input->clear();
            update_buttons();
            break;
    }
}

void CaptureDialog::update_buttons() {
    m_ok->setEnabled(handwriting().is_signature());
}

void CaptureDialog::fail(uint32_t code) {
    QZ_LOG(kError) << "capture failed, rv = " << num_to_str(code, 8, 16);
    m_failure = code;
    reject();
}
