#include "ui/widget_port.h"

#include <QMessageBox>

#include "platform/notice.h"

namespace ui {
namespace {

int64_t show_notice_over(QWidget* widget, const char* text) {
    QMessageBox box(QMessageBox::Warning, "错误", QString::fromUtf8(text), QMessageBox::NoButton, widget);
    box.setTextFormat(Qt::PlainText);
    box.addButton("确定", QMessageBox::AcceptRole);
    box.exec();
    return platform::kNoticeShown;
}

}  // namespace

WidgetPort::WidgetPort(QWidget* widget, platform::MessageWindow::Handler handler)
    : m_window(
          [widget, handler = std::move(handler)](const platform::Message& message) -> int64_t {
              if (message.number == platform::kShowNotice)
                  return show_notice_over(widget, reinterpret_cast<const char*>(message.lParam));
              return handler ? handler(message) : 0;
          },
          [this](std::function<void()> task) {
              QMetaObject::invokeMethod(&m_queue, std::move(task), Qt::QueuedConnection);
          },
          widget) {}

QWidget* widget_of(platform::WindowHandle window) {
    return static_cast<QWidget*>(platform::native_window(window));
}

}  // namespace ui
