#include "ui/widget_port.h"

#include <QWidget>

namespace ui {

WidgetPort::WidgetPort(QWidget* widget, platform::MessageWindow::Handler handler)
    : m_window(
          std::move(handler),
          [this](std::function<void()> task) {
              QMetaObject::invokeMethod(&m_queue, std::move(task), Qt::QueuedConnection);
          },
          widget) {}

QWidget* widget_of(platform::WindowHandle window) {
    return static_cast<QWidget*>(platform::native_window(window));
}

}  // namespace ui
