#include "seal_thread.h"

#include <QApplication>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "ui/guest_application.h"

namespace eseal {
namespace {

/// How soon a call of one page is taken up while another page's dialog is open.
constexpr std::chrono::milliseconds kPatience{10};

/// The thread that starts Qt for the host. Work waits in a queue, which the thread serves between calls; while one
/// control shows a modal dialog or a menu, Qt's event loop serves the queue too, so that the controls of other pages
/// go on instead of waiting for the user to close it. Each control keeps its own calls in order (see PageControl).
class SealThread {
public:
    SealThread() : m_thread([this] { serve(); }) { m_thread.detach(); }

    void run(const std::function<void()>& work) {
        if (std::this_thread::get_id() == m_id) {
            work();
            return;
        }
        std::mutex done_mutex;
        std::condition_variable done_changed;
        bool done = false;
        {
            const std::lock_guard lock(m_mutex);
            m_queue.emplace_back([&] {
                work();
                const std::lock_guard done_lock(done_mutex);
                done = true;
                done_changed.notify_all();
            });
            m_changed.notify_all();
        }
        std::unique_lock done_lock(done_mutex);
        done_changed.wait(done_lock, [&] { return done; });
    }

private:
    void serve() {
        m_id = std::this_thread::get_id();
        // Made once and never destroyed, as Qt is.
        if (ui::ensure_application()) {
            ui::set_host_hooks({{}, {}, {}, true});
            auto* timer = new QTimer(QCoreApplication::instance());
            QObject::connect(timer, &QTimer::timeout, [this] { serve_while_waiting_for_user(); });
            timer->start(kPatience);
        }
        for (;;) {
            std::function<void()> next;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return !m_queue.empty(); });
                next = std::move(m_queue.front());
                m_queue.pop_front();
            }
            next();
        }
    }

    /// Runs what came in while a control waits for the user. Qt also runs its events while a control paints, and a
    /// control may then be half way through its work: another one's is no less welcome, but waits for it.
    void serve_while_waiting_for_user() {
        if (!QApplication::activeModalWidget() && !QApplication::activePopupWidget())
            return;
        for (;;) {
            std::function<void()> next;
            {
                const std::lock_guard lock(m_mutex);
                if (m_queue.empty())
                    return;
                next = std::move(m_queue.front());
                m_queue.pop_front();
            }
            next();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_queue;
    std::atomic<std::thread::id> m_id;
    std::thread m_thread;
};

}  // namespace

void run_on_seal_thread(const std::function<void()>& work) {
    // Never destroyed: the windows of the thread live as long as the process, and Qt with them.
    static SealThread* const thread = new SealThread;
    thread->run(work);
}

}  // namespace eseal
