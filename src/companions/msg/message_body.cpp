#include "message_body.h"

#include <QGridLayout>
#include <QLabel>

#include "common/log.h"
#include "evidence_area.h"
#include "signature_report.h"

namespace {

/// Puts the first line level with the middle of the icon.
constexpr int kTopMargin = 7;
constexpr int kWidestText = 720;
constexpr int kLineGap = 5;

QLabel* make_label(const std::string& text) {
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setText(QString::fromStdString(text).remove('\r').trimmed());
    if (label->sizeHint().width() > kWidestText) {
        label->setWordWrap(true);
        label->setFixedWidth(kWidestText);
    }
    return label;
}

/// The message, then the signer beside the evidence, then the time. Null when the text has no such pieces.
QWidget* make_signature_body(const SignatureReport& report) {
    const auto lines = report.json.empty() ? std::nullopt : report.lines();
    QWidget* evidence = lines ? make_evidence_area(report.json) : nullptr;
    if (!evidence)
        return nullptr;

    auto* body = new QWidget;
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins({});
    grid->setSpacing(kLineGap);
    grid->addWidget(make_label(lines->message), 0, 0, 1, 2);
    grid->addWidget(make_label(lines->signer), 1, 0);
    grid->addWidget(evidence, 1, 1, Qt::AlignLeft);
    grid->addWidget(make_label(lines->time), 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    return body;
}

}  // namespace

QWidget* make_message_body(const std::string& text) {
    if (text.empty())
        QZ_LOG(kError) << "message is empty";
    const SignatureReport report(text);
    QWidget* body = make_signature_body(report);
    if (!body)
        body = make_label(report.display_text);
    body->setContentsMargins(0, kTopMargin, 0, 0);
    return body;
}
