#include "message_body.h"

#include <QLabel>

#include "common/log.h"

namespace {

/// Puts the first line level with the middle of the icon.
constexpr int kTopMargin = 7;
constexpr int kWidestText = 720;

}  // namespace

QWidget* make_message_body(const std::string& text) {
    if (text.empty())
        QZ_LOG(kError) << "message is empty";
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setText(QString::fromStdString(text).remove('\r').trimmed());
    label->setContentsMargins(0, kTopMargin, 0, 0);
    if (label->sizeHint().width() > kWidestText) {
        label->setWordWrap(true);
        label->setFixedWidth(kWidestText);
    }
    return label;
}
