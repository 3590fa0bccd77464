#include <gmock/gmock.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "PlugWatch.h"
#include "sim/device_bus.h"
#include "support/wait.h"

using testing::ElementsAre;
using testing::FieldsAre;

namespace {

/// A window that keeps a copy of each PlugEvent while it is valid. Its messages are handled on a thread of its own.
class PlugWindow {
public:
    PlugWindow() {
        m_thread = std::thread([this] {
            for (;;) {
                std::unique_lock lock(m_mutex);
                m_queued.wait(lock, [this] { return m_ending || !m_tasks.empty(); });
                if (m_tasks.empty())
                    return;
                auto task = std::move(m_tasks.front());
                m_tasks.pop_front();
                lock.unlock();
                task();
            }
        });
    }
    ~PlugWindow() {
        {
            const std::scoped_lock lock(m_mutex);
            m_ending = true;
            m_queued.notify_one();
        }
        m_thread.join();
    }

    platform::WindowHandle handle() const { return m_window.handle(); }

    std::vector<std::tuple<uint32_t, int, int, int>> events() {
        const std::scoped_lock lock(m_mutex);
        return m_events;
    }

private:
    int64_t take(const platform::Message& message) {
        const auto& event = *reinterpret_cast<const PlugEvent*>(message.lParam);
        const std::scoped_lock lock(m_mutex);
        m_events.emplace_back(message.number, event.vendorId, event.productId, event.kind);
        return 0;
    }

    void schedule(std::function<void()> task) {
        const std::scoped_lock lock(m_mutex);
        m_tasks.push_back(std::move(task));
        m_queued.notify_one();
    }

    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::deque<std::function<void()>> m_tasks;
    bool m_ending = false;
    std::vector<std::tuple<uint32_t, int, int, int>> m_events;
    std::thread m_thread;
    platform::MessageWindow m_window{[this](const platform::Message& m) { return take(m); },
                                     [this](std::function<void()> task) { schedule(std::move(task)); }};
};

TEST(PlugWatch, TellsItsWindowOfDevicesThatComeAndGo) {
    sim::device_folder();
    PlugWindow window;
    PlugWatch watch;
    ASSERT_TRUE(watch.registerMonitor(window.handle(), 0x7F01));
    {
        const sim::UsbPlug pad("pad", 0x0B57, 0x8420);
        ASSERT_TRUE(support::wait_until([&] { return window.events().size() == 1; }));
    }
    ASSERT_TRUE(support::wait_until([&] { return window.events().size() == 2; }));
    EXPECT_THAT(window.events(), ElementsAre(FieldsAre(0x7F01, 2903, 33824, kPlugArrived),
                                             FieldsAre(0x7F01, 2903, 33824, kPlugRemoved)));

    PlugWindow second;
    EXPECT_TRUE(watch.registerMonitor(second.handle(), 0x7F02)) << "a watch runs";
    EXPECT_TRUE(watch.unregisterMonitor());
    EXPECT_TRUE(watch.unregisterMonitor());
    const sim::UsbPlug unwatched("key", 0x1234, 0x0001);
    EXPECT_TRUE(watch.registerMonitor(second.handle(), 0x7F02)) << "a new watch after the stop";
    const sim::UsbPlug watched("other", 0x1234, 0x0002);
    ASSERT_TRUE(support::wait_until([&] { return second.events().size() == 1; }));
    EXPECT_THAT(second.events(), ElementsAre(FieldsAre(0x7F02, 0x1234, 0x0002, kPlugArrived)));
    EXPECT_EQ(window.events().size(), 2U);
}

TEST(PlugWatch, RefusesWhatCannotReceiveNotices) {
    PlugWindow window;
    PlugWatch watch;
    EXPECT_FALSE(watch.registerMonitor(window.handle(), 0x400));
    EXPECT_FALSE(watch.registerMonitor(platform::WindowHandle{999999}, 0x401));
    EXPECT_TRUE(watch.registerMonitor(window.handle(), 0x401));
}

}  // namespace
