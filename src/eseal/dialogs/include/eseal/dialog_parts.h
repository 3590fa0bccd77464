#pragma once

#include <QDialog>

#include "eseal/seal_ui.h"

class QBoxLayout;
class QLabel;
class QPushButton;

/// What the dialogs of the seal line are made of.
namespace eseal {

/// Shows the box, above the dialog that is open if there is one. True for OK and Yes.
/// Where no window can be shown it goes to standard error and gives false.
bool show_box(const Box& box);

/// The object name of the window that shows the progress of a sealing or a verification.
constexpr char kProgressWindowName[] = "progress";

/// Runs the dialog modally, with the seal's icon unless it has one of its own, and lets it vanish from the screen.
/// A progress window goes out of sight meanwhile. True when it ended with OK.
bool run_dialog(QDialog& dialog);

/// The window that a new dialog belongs to; null in a host that is not a Qt program.
QWidget* active_window();

/// A label that never takes its text for markup.
QLabel* plain_label(const QString& text);

struct DialogButtons {
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QBoxLayout* row = nullptr;
};

/// Adds a row to the layout whose buttons accept and reject the dialog. An empty `cancel` leaves that button out.
DialogButtons add_buttons(QDialog& dialog, QBoxLayout& layout, const QString& ok, const QString& cancel);

/// Limits are told in the bytes that a text has when it is stored.
size_t gbk_size(const QString& text);

}  // namespace eseal
