#pragma once

#include <deque>
#include <mutex>
#include <vector>

#include "platform/message_port.h"

namespace support {

/// A window without a toolkit, for tests of code that reports by messages. It answers each with its lParam.
class MessageRecorder {
public:
    MessageRecorder();

    platform::WindowHandle handle() const { return m_window.handle(); }

    /// Delivers what is queued and gives every message so far.
    const std::vector<platform::Message>& received();

    /// The same, once there are at least `count` or patience has run out.
    const std::vector<platform::Message>& wait_for(size_t count);

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_queue;
    std::vector<platform::Message> m_received;
    platform::MessageWindow m_window;
};

}  // namespace support
