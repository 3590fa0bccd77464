/*
 * Builds the message boxes and holds the parts that the other dialogs are put together from. A
 * dialog is created with active_window() as its parent, gets its last row from add_buttons(), and
 * is then run by run_dialog(), which returns once the user has answered. show_box() goes through
 * the same steps for a caption, a text and an icon, after making sure that a Qt application
 * exists.
 */
#include "eseal/dialog_parts.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <cstdio>

#include "eseal/seal_icons.h"
#include "platform/text.h"
#include "ui/guest_application.h"

namespace eseal {
namespace {

constexpr int kBoxIconSize = 36;
constexpr int kMinBoxTextWidth = 200;
constexpr int kMaxBoxTextWidth = 560;

QLabel* icon_label(BoxIcon icon) {
    QStyle::StandardPixmap pixmap = QStyle::SP_MessageBoxInformation;
    switch (icon) {
        case BoxIcon::kNone: return nullptr;
        case BoxIcon::kInformation: break;
        case BoxIcon::kQuestion: pixmap = QStyle::SP_MessageBoxQuestion; break;
        case BoxIcon::kWarning: pixmap = QStyle::SP_MessageBoxWarning; break;
        case BoxIcon::kError: pixmap = QStyle::SP_MessageBoxCritical; break;
    }
    auto* label = new QLabel;
    label->setPixmap(QApplication::style()->standardIcon(pixmap).pixmap(kBoxIconSize));
    return label;
}

/// The report on a document with many seals is higher than the screen, so the text can scroll.
QWidget* box_text(const std::string& text) {
    QLabel* label = plain_label(QString::fromStdString(text).replace("\r\n", "\n"));
    label->setObjectName("text");
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The hint is taken before word wrap is switched on, so it is the width of the longest line as
    // written. A hint of 300 gives a box text 304 wide, one of 900 is cut to 560 and the text
    // wraps.
    const int width = std::clamp(label->sizeHint().width() + 4, kMinBoxTextWidth, kMaxBoxTextWidth);
    label->setWordWrap(true);
    // A text lower than the icon still gets the icon's height, so a single line stands centred
    // beside it.
    const int height = std::max(label->heightForWidth(width), kBoxIconSize);
    const int room = label->screen()->availableGeometry().height() * 2 / 3;

    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidgetResizable(true);
    area->setWidget(label);
    // The scroll bar's width is added to the area, not taken from the text, which would otherwise
    // wrap anew and grow higher than measured. With 1080 pixels of screen height the room is 720,
    // so a text 900 high scrolls and one 500 high gets no bar.
    const int bar = height > room ? area->verticalScrollBar()->sizeHint().width() : 0;
    area->setFixedSize(width + bar, std::min(height, room));
    return area;
}

}  // namespace

bool show_box(const Box& box) {
    if (!ui::ensure_application()) {
        std::fprintf(stderr, "%s: %s\n", box.caption.c_str(), box.text.c_str());
        return false;
    }
    QDialog dialog(active_window());
    dialog.setWindowTitle(QString::fromStdString(box.caption));
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(18, 18, 18, 12);
    layout->setSpacing(14);
    auto* message = new QHBoxLayout;
    layout->addLayout(message);
    // Without an icon nothing is added, so the text starts at the left margin.
    if (QLabel* icon = icon_label(box.icon))
        message->addWidget(icon, 0, Qt::AlignTop);
    message->addWidget(box_text(box.text));

    if (box.buttons == BoxButtons::kYesNo)
        add_buttons(dialog, *layout, "是(&Y)", "否(&N)");
    else
        add_buttons(dialog, *layout, "确定", box.buttons == BoxButtons::kOkCancel ? "取消" : "");
    // Escape or the window's close button rejects the dialog. In a box that has nothing but OK
    // this is no refusal, so it counts as true as well.
    return run_dialog(dialog) || box.buttons == BoxButtons::kOk;
}

bool run_dialog(QDialog& dialog) {
    if (!dialog.testAttribute(Qt::WA_SetWindowIcon))
        dialog.setWindowIcon(icon_of(MenuIcon::kSeal));
    // A progress window tells of work going on, and none does while a question waits: it would stand behind the
    // question as a box that says nothing. The work's next step shows it again.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // The window is found by its object name, which CFrProgressDlg sets in its constructor;
        // with another name there it would stay in view.
        if (window != &dialog && window->objectName() == kProgressWindowName)
            window->hide();
    }
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // The caller may go on to work that runs no event loop, and the closed dialog would then
    // linger on the screen.
    ui::run_pending_events();
    return accepted;
}

QWidget* active_window() {
    // An open modal dialog comes first, so that a box raised from its accept() lies above it and
    // not behind.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    QWidget* window = QApplication::activeWindow();
    return window && window->isVisible() ? window : nullptr;
}

QLabel* plain_label(const QString& text) {
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

DialogButtons add_buttons(QDialog& dialog, QBoxLayout& layout, const QString& ok, const QString& cancel) {
    DialogButtons buttons{.ok = new QPushButton(ok), .row = new QHBoxLayout};
    layout.addLayout(buttons.row);
    // The dialog takes the size its contents ask for and cannot be resized. This works on the
    // dialog's outermost layout, so that is the one to pass.
    layout.setSizeConstraint(QLayout::SetFixedSize);
    buttons.row->setSpacing(8);
    // The stretch is the first item of the row and pushes the buttons to the right; a widget
    // inserted before it, at index 0, stands at the left edge.
    buttons.row->addStretch();
    buttons.row->addWidget(buttons.ok);
    buttons.ok->setDefault(true);
    // accept() is virtual, so a dialog that overrides it can check its input on OK and stay open.
    QObject::connect(buttons.ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    if (!cancel.isEmpty()) {
        buttons.cancel = new QPushButton(cancel);
        buttons.row->addWidget(buttons.cancel);
        QObject::connect(buttons.cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    }
    return buttons;
}

size_t gbk_size(const QString& text) {
    // A Chinese character counts as two bytes here, though it takes three in UTF-8.
    return platform::to_gbk(text.toStdString()).size();
}

}  // namespace eseal
