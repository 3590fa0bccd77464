#pragma once

#include <QObject>
#include <functional>
#include <map>

#include "framework/commands.h"

class QAction;

/// One action for each command, with its label, icon and key. Menus, the toolbar and popup menus all show these.
class CommandSet {
public:
    /// The keys work anywhere in `frame`, also while its bars are hidden.
    CommandSet(QWidget& frame, const std::function<void(Command)>& run);

    QAction* action(Command command) const { return m_actions.at(command); }

    /// Unknown commands are ignored.
    void set_checked(int command, bool checked);

    /// Greys out what needs a PDF while the active tab holds none.
    void set_pdf_active(bool active);

private:
    std::map<int, QAction*> m_actions;
};
