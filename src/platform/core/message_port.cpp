#include "platform/message_port.h"

#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

struct Window {
    MessageWindow::Handler handler;
    MessageWindow::Scheduler scheduler;
    void* native;
    std::thread::id thread;
};

class Registry {
public:
    WindowHandle add(Window window) {
        const std::scoped_lock lock(m_mutex);
        const WindowHandle handle{++m_last_handle};
        m_windows.emplace(handle, std::make_shared<Window>(std::move(window)));
        return handle;
    }

    void remove(WindowHandle handle) {
        const std::scoped_lock lock(m_mutex);
        m_windows.erase(handle);
    }

    /// Shared ownership lets a handler destroy its own window.
    std::shared_ptr<const Window> find(WindowHandle handle) {
        const std::scoped_lock lock(m_mutex);
        const auto found = m_windows.find(handle);
        return found == m_windows.end() ? nullptr : found->second;
    }

    std::vector<WindowHandle> handles() {
        const std::scoped_lock lock(m_mutex);
        std::vector<WindowHandle> all;
        for (const auto& [handle, window] : m_windows)
            all.push_back(handle);
        return all;
    }

    /// Schedules under the lock, so that the window's queue cannot go away meanwhile.
    bool schedule(WindowHandle handle, std::function<void()> task) {
        const std::scoped_lock lock(m_mutex);
        const auto found = m_windows.find(handle);
        if (found == m_windows.end())
            return false;
        found->second->scheduler(std::move(task));
        return true;
    }

private:
    std::mutex m_mutex;
    std::map<WindowHandle, std::shared_ptr<const Window>> m_windows;
    uint64_t m_last_handle = 0;
};

/// Never destroyed: device threads may still post while the process exits.
Registry& registry() {
    static Registry* const instance = new Registry;
    return *instance;
}

int64_t deliver(WindowHandle handle, const Message& message) {
    const auto window = registry().find(handle);
    return window && window->handler ? window->handler(message) : 0;
}

}  // namespace

bool post_message(WindowHandle window, const Message& message) {
    return registry().schedule(window, [=] { deliver(window, message); });
}

uint32_t register_message(std::string_view name) {
    constexpr uint32_t kFirst = 0xC000;
    constexpr uint32_t kLast = 0xFFFF;
    static std::mutex mutex;
    static auto* const numbers = new std::map<std::string, uint32_t, std::less<>>;
    const std::scoped_lock lock(mutex);
    if (const auto found = numbers->find(name); found != numbers->end())
        return found->second;
    const auto next = static_cast<uint32_t>(kFirst + numbers->size());
    if (next > kLast)
        return 0;
    numbers->emplace(std::string(name), next);
    return next;
}

void broadcast_message(const Message& message) {
    for (const WindowHandle window : registry().handles())
        post_message(window, message);
}

int64_t send_message(WindowHandle window, const Message& message) {
    if (const auto found = registry().find(window); !found || found->thread == std::this_thread::get_id())
        return deliver(window, message);

    auto promise = std::make_shared<std::promise<int64_t>>();
    std::future<int64_t> answer = promise->get_future();
    registry().schedule(window, [=, reply = std::move(promise)] { reply->set_value(deliver(window, message)); });
    try {
        return answer.get();
    } catch (const std::future_error&) {
        return 0;  // The task was dropped with the window's queue.
    }
}

bool is_window(WindowHandle window) {
    return registry().find(window) != nullptr;
}

void* native_window(WindowHandle window) {
    const auto found = registry().find(window);
    return found ? found->native : nullptr;
}

MessageWindow::MessageWindow(Handler handler, Scheduler scheduler, void* native)
    : m_handle(registry().add({std::move(handler), std::move(scheduler), native, std::this_thread::get_id()})) {}

MessageWindow::~MessageWindow() {
    registry().remove(m_handle);
}

}  // namespace platform
