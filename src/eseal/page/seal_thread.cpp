#include "seal_thread.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace eseal {
namespace {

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
