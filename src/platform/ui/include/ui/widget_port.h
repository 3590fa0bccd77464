#pragma once

#include <QObject>

#include "platform/message_port.h"

class QWidget;

namespace ui {

/// Gives a widget a window handle, and delivers its messages through Qt's event loop. Usually a member of the widget.
/// Without a handler the handle only names the widget, as an owner for another library's dialogs.
class WidgetPort {
public:
    explicit WidgetPort(QWidget* widget, platform::MessageWindow::Handler handler = {});

    platform::WindowHandle handle() const { return m_window.handle(); }

private:
    QObject m_queue;
    platform::MessageWindow m_window;
};

/// Null for a stale handle and for a window that is no widget.
QWidget* widget_of(platform::WindowHandle window);

}  // namespace ui
