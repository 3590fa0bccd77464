#pragma once

#include <functional>
#include <vector>

#include "platform/message_port.h"

/// A window on the fuzzing thread that keeps what is posted to it, delivered when asked.
class MessageCatcher {
public:
    platform::WindowHandle handle() const { return m_window.handle(); }

    /// Delivers what is queued, and gives every message since the catcher was made.
    const std::vector<platform::Message>& received() {
        std::vector<std::function<void()>> queued;
        queued.swap(m_queue);
        for (const auto& task : queued)
            task();
        return m_received;
    }

private:
    std::vector<std::function<void()>> m_queue;
    std::vector<platform::Message> m_received;
    platform::MessageWindow m_window{[this](const platform::Message& message) {
                                         m_received.push_back(message);
                                         return int64_t{0};
                                     },
                                     [this](std::function<void()> task) { m_queue.push_back(std::move(task)); }};
};
