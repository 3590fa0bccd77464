#pragma once

#include <QTimer>
#include <deque>
#include <functional>

/// Runs tasks in order, each at a moment when no dialog or menu is open and no signing runs. Those keep the event loop
/// going from inside a view's own code, so whatever closes a document has to wait here.
class IdleQueue {
public:
    IdleQueue();

    void post(std::function<void()> task);
    /// Ahead of all that `post` has queued: for what completes the work in hand.
    void post_first(std::function<void()> task);
    void clear();
    /// Whether no task runs or waits.
    bool idle() const { return !m_running && m_first_tasks.empty() && m_tasks.empty(); }

    void set_signing(bool signing) { m_signing = signing; }
    bool signing() const { return m_signing; }

private:
    void run_next();

    std::deque<std::function<void()>> m_first_tasks;
    std::deque<std::function<void()>> m_tasks;
    QTimer m_timer;
    bool m_signing = false;
    bool m_running = false;
};
