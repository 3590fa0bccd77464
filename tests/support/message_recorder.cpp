/*
 * Queues the tasks that the window posts and runs them in received(), on the calling thread.
 * wait_for() polls through received(), so waiting also delivers.
 */
#include "support/message_recorder.h"

#include <tuple>

#include "support/wait.h"

namespace support {

MessageRecorder::MessageRecorder()
    : m_window([this](const platform::Message& message) { return m_received.emplace_back(message).lParam; },
               [this](std::function<void()> task) {
                   const std::scoped_lock lock(m_mutex);
                   m_queue.push_back(std::move(task));
               }) {}

const std::vector<platform::Message>& MessageRecorder::received() {
    std::unique_lock lock(m_mutex);
    // Tasks run outside the lock, because one that posts again would otherwise lock m_mutex twice.
    const auto tasks = std::exchange(m_queue, {});
    lock.unlock();
    for (const auto& task : tasks)
        task();
    return m_received;
}

const std::vector<platform::Message>& MessageRecorder::wait_for(size_t count) {
    std::ignore = wait_until([&] { return received().size() >= count; });
    return m_received;
}

}  // namespace support
