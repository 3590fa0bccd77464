/*
 * Builds a message box from a level and a text: icon and body in the top row, buttons below, and a
 * countdown that accepts the box by itself when the settings ask for one. The constructor must
 * call make_buttons before it sets the focus or starts the countdown, as both use m_ok. The
 * outcome reaches the caller's exec() through done() or accept(), and place() comes before exec().
 */
#include "mhq_msg_dlg.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "common/log.h"
#include "message_body.h"

namespace {

constexpr int kIconSize = 32;
constexpr int kGap = 20;
constexpr QSize kButtonSize(96, 28);

// A level outside the five gets the cross, and a style of 1 changes only the success icon.
const char* icon_name(MSG_LEVEL level, int ui_style) {
    switch (level) {
        case MSG_SUCCESS: return ui_style == 1 ? "success_blue" : "success";
        case MSG_INFO: return "information";
        case MSG_QUESTION: return "question";
        case MSG_WARNING: return "warning";
        case MSG_ERROR: return "error";
    }
    return "cross";
}

QLabel* make_icon(const char* name) {
    auto* label = new QLabel;
    label->setAccessibleName(name);
    label->setPixmap(QIcon(QString(":/msg/%1.svg").arg(name)).pixmap(kIconSize));
    return label;
}

// Adds the size to the origin, as QRect::right() and bottom() name the last pixel: a 1920 × 1080
// screen gives [0 0 1920 1080].
std::string edges(const QRect& rect) {
    return "[" + std::to_string(rect.x()) + " " + std::to_string(rect.y()) + " " +
           std::to_string(rect.x() + rect.width()) + " " + std::to_string(rect.y() + rect.height()) + "]";
}

}  // namespace

MHQMsgDlg::MHQMsgDlg(const std::string& text, MSG_LEVEL level, const AppConfig& config, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint),
      m_text(QString::fromStdString(text).replace("\r\n", "\n")) {
    setWindowTitle(QString::fromStdString(config.InkDeskTitle));
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kBackground);
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);

    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->setContentsMargins(kGap, kGap, kGap + 10, kGap);
    grid->setSpacing(kGap);
    grid->addWidget(make_icon(icon_name(level, config.UIStyle)), 0, 0, Qt::AlignTop);
    grid->addWidget(make_message_body(text), 0, 1, Qt::AlignTop);
    grid->setColumnStretch(1, 1);
    grid->addLayout(make_buttons(level), 1, 0, 1, 2);
    m_ok->setFocus();
    if (config.MsgAutoClose > 0)
        start_countdown(config.MsgAutoClose);
}

// Sets m_ok besides returning the row. The cancel button, for questions only, is added first and
// so stands left of the other.
QLayout* MHQMsgDlg::make_buttons(MSG_LEVEL level) {
    auto* row = new QHBoxLayout;
    const auto add_button = [&](const char* label, DialogCode code) {
        auto* button = new QPushButton(label);
        button->setMinimumSize(kButtonSize);
        connect(button, &QPushButton::clicked, this, [this, code] { done(code); });
        row->addWidget(button);
        return button;
    };
    row->setSpacing(kButtonSize.width() * 3 / 2);
    row->addStretch();
    if (level == MSG_QUESTION)
        add_button("取消", Rejected);
    m_ok = add_button("确定", Accepted);
    m_ok->setDefault(true);
    return row;
}

void MHQMsgDlg::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy))
        QGuiApplication::clipboard()->setText(m_text);
    else
        QDialog::keyPressEvent(event);
}

// The label is written before the count drops: 3 shows at once, then 3, 2, 1 and 0 on four ticks,
// and the fourth takes the count to -1 and accepts the box.
void MHQMsgDlg::start_countdown(int seconds) {
    m_countdown = seconds;
    show_countdown();
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] {
        show_countdown();
        if (--m_countdown < 0)
            accept();
    });
    timer->start(std::chrono::seconds(1));
}

void MHQMsgDlg::show_countdown() {
    m_ok->setText(QString("确定（%1秒)").arg(m_countdown));
}

void MHQMsgDlg::place(bool centre_on_parent) {
    // The box is not shown yet, so the layout must be made to set the sizes that the centring and
    // the log lines read.
    layout()->activate();
    QZ_LOG(kInfo) << "Msg pos:left = " << edges(m_ok->geometry());
    QRect ground = QGuiApplication::primaryScreen()->geometry();
    if (centre_on_parent && parentWidget() && parentWidget()->isVisible())
        ground = parentWidget()->window()->frameGeometry();
    else
        QZ_LOG(kInfo) << "Primary screen pos" << edges(ground);
    // A 400 × 200 box on a 1920 × 1080 screen goes to (959 - 199, 539 - 99) = (760, 440).
    move(ground.center() - rect().center());
    QZ_LOG(kInfo) << "Dialog  pos:left = " << edges(geometry());
}
