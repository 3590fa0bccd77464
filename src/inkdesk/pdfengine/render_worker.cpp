#include "pdfengine/render_worker.h"

RenderWorker::RenderWorker(Render render)
    : m_render(std::move(render)), m_thread([this](const std::stop_token& stop) { WorkerLoop(stop); }) {}

void RenderWorker::request(const std::vector<int>& pages) {
    const std::lock_guard lock(m_mutex);
    m_queue.assign(pages.begin(), pages.end());
    m_changed.notify_one();
}

void RenderWorker::set_paused(bool paused) {
    const std::lock_guard lock(m_mutex);
    m_paused = paused;
    m_changed.notify_one();
}

void RenderWorker::WorkerLoop(const std::stop_token& stop) {
    while (const auto page = wait_for_page(stop))
        m_render(*page, stop);
}

std::optional<int> RenderWorker::wait_for_page(const std::stop_token& stop) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, stop, [this] { return !m_paused && !m_queue.empty(); });
    if (stop.stop_requested())
        return std::nullopt;
    const int page = m_queue.front();
    m_queue.pop_front();
    return page;
}
