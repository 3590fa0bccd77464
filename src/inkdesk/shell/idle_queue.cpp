#include "idle_queue.h"

#include <QApplication>
#include <QScopedValueRollback>

namespace {

constexpr std::chrono::milliseconds kRetryPause(20);

}  // namespace

IdleQueue::IdleQueue() {
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { run_next(); });
}

void IdleQueue::post(std::function<void()> task) {
    m_tasks.push_back(std::move(task));
    m_timer.start(0);
}

void IdleQueue::post_first(std::function<void()> task) {
    m_first_tasks.push_back(std::move(task));
    m_timer.start(0);
}

void IdleQueue::clear() {
    m_first_tasks.clear();
    m_tasks.clear();
}

void IdleQueue::run_next() {
    auto& tasks = m_first_tasks.empty() ? m_tasks : m_first_tasks;
    if (tasks.empty() || m_running)
        return;
    if (m_signing || QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        m_timer.start(kRetryPause);
        return;
    }
    const QScopedValueRollback running(m_running, true);
    const std::function<void()> task = std::move(tasks.front());
    tasks.pop_front();
    task();
    m_timer.start(0);
}
