#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

/// A thread that works through a queue of page numbers, and sleeps while there is none. Destroying it asks the page
/// in hand to stop, and waits for it.
class RenderWorker {
public:
    using Render = std::function<void(int page, const std::stop_token& stop)>;

    explicit RenderWorker(Render render);

    /// Replaces the queue: what was asked for earlier and has not been begun is dropped.
    void request(const std::vector<int>& pages);

    /// Takes effect between pages.
    void set_paused(bool paused);

private:
    void WorkerLoop(const std::stop_token& stop);
    std::optional<int> wait_for_page(const std::stop_token& stop);

    Render m_render;
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::deque<int> m_queue;
    bool m_paused = false;
    std::jthread m_thread;
};
