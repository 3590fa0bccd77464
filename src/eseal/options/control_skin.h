#pragma once

class QWidget;

/// A flat, gradient-filled look for push buttons, check boxes, radio buttons, edits and drop-down lists.
namespace eseal {

/// False, and no change, for a control of another kind and for one that has the skin already. It goes with the control.
bool attach_skin(QWidget& control);
void detach_skin(QWidget& control);

/// Gives the skin to every control of the application, those made later included, or takes it from all of them.
void skin_application(bool on);

}  // namespace eseal
