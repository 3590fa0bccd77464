#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#pragma GCC visibility push(default)

/// Numbered messages between the libraries of one process. Any thread may send or post; a window's handler always
/// runs on the thread that made the window. Link with MessagePort. A widget gets its window from ui::WidgetPort.
namespace platform {

/// Names a window without owning it. Handles are never reused, so a stale one reaches nobody.
enum class WindowHandle : uint64_t { kNone = 0 };

struct Message {
    uint32_t number = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;

    bool operator==(const Message&) const = default;
};

/// Queues the message and returns at once. False when there is no such window.
bool post_message(WindowHandle window, const Message& message);

/// A message number of its own for the name, from 0xC000 up, the same for every library of this process that asks.
/// 0 when no number is left.
uint32_t register_message(std::string_view name);

/// Posts the message to every window of this process.
void broadcast_message(const Message& message);

/// Waits for the handler's answer, so lParam may point to the sender's memory. 0 when the window is gone.
int64_t send_message(WindowHandle window, const Message& message);

bool is_window(WindowHandle window);

/// What the window was made with as `native`; null when there is no such window.
void* native_window(WindowHandle window);

/// Receives messages for as long as it lives. Those still queued at its end are dropped.
class MessageWindow {
public:
    using Handler = std::function<int64_t(const Message&)>;
    /// Queues a task for the window's thread, in order, without running it. Called from any thread.
    using Scheduler = std::function<void(std::function<void()>)>;

    MessageWindow(Handler handler, Scheduler scheduler, void* native = nullptr);
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;
    ~MessageWindow();

    WindowHandle handle() const { return m_handle; }

private:
    WindowHandle m_handle;
};

}  // namespace platform

#pragma GCC visibility pop
