#include <gmock/gmock.h>

#include "KeyFeed.h"
#include "device_manager.h"
#include "key_logic.h"
#include "sim/key_pad.h"
#include "support/message_recorder.h"
#include "support/wait.h"

using testing::ElementsAre;

namespace {

using namespace std::chrono_literals;

platform::Message keys(int64_t mask) {
    return {kKeyFeedMessage, kKeyFeedTag, mask};
}

class Keys : public testing::Test {
protected:
    Keys() {
        m_logic.reset(100ms);
        m_logic.set_window(m_window.handle());
        m_logic.set_device_count(1);
    }

    /// The messages after `steps` steps of 10 ms on the repeat thread.
    const std::vector<platform::Message>& after(int steps) {
        for (int i = 0; i < steps; ++i) {
            m_clock.sleep_for(10ms);
            m_logic.tick();
        }
        return m_window.received();
    }

    support::ManualClock m_clock;
    keyfeed::KeyLogic m_logic{m_clock};
    support::MessageRecorder m_window;
};

TEST_F(Keys, WithoutAnIntervalEveryReportPosts) {
    m_logic.set_interval(0ms);
    m_logic.on_report(Bytes{3, 2});
    m_logic.on_report(Bytes{3, 2});
    m_logic.on_report(Bytes{4, 1});  // another report
    m_logic.on_report(Bytes{3});     // too short
    EXPECT_THAT(after(50), ElementsAre(keys(2), keys(2)));
}

TEST_F(Keys, WithAnIntervalTheHeldKeysRepeat) {
    m_logic.on_report(Bytes{3, 2});
    EXPECT_THAT(after(9), ElementsAre(keys(0))) << "pressed from released: what was held both before and now";
    EXPECT_THAT(after(1), ElementsAre(keys(0), keys(2)));
    EXPECT_THAT(after(10), ElementsAre(keys(0), keys(2), keys(2)));

    m_logic.on_report(Bytes{3, 2});  // no change: nothing at once
    m_logic.on_report(Bytes{3, 0});
    EXPECT_THAT(after(10), ElementsAre(keys(0), keys(2), keys(2), keys(0), keys(0)));

    m_logic.set_device_count(0);
    EXPECT_EQ(after(50).size(), 5U) << "nothing once unplugged";
}

TEST_F(Keys, NothingGoesWithoutAWindow) {
    m_logic.set_window(platform::WindowHandle::kNone);
    m_logic.on_report(Bytes{3, 2});
    after(30);
    m_logic.set_window(m_window.handle());
    m_logic.on_report(Bytes{3, 6});
    EXPECT_THAT(after(0), ElementsAre(keys(2))) << "the key state moved on all the same";
}

struct Seen {
    std::mutex mutex;
    std::vector<keyfeed::Event> events;
} g_seen;

void remember(const keyfeed::Event& event) {
    const std::scoped_lock lock(g_seen.mutex);
    g_seen.events.push_back(event);
}

size_t seen_count() {
    const std::scoped_lock lock(g_seen.mutex);
    return g_seen.events.size();
}

TEST(KeyPadDevices, AreCountedAndReadAsTheyComeAndGo) {
    const keyfeed::DeviceFilter filter{0x000F, 0, 0x0ED1, 0x7821, 0x000C, 0x0001};
    sim::device_folder();
    keyfeed::DeviceManager manager;
    ASSERT_TRUE(manager.start());
    auto bad = keyfeed::Registration{filter, keyfeed::Registration::Kind::kConnection, remember, 7, 0};
    EXPECT_EQ(manager.add(bad), -1) << "a wrong check value";
    const auto make = [&](keyfeed::Registration::Kind kind, uint32_t tag) {
        return keyfeed::Registration{filter, kind, remember, tag, keyfeed::check_value(filter, remember, tag)};
    };
    EXPECT_EQ(manager.add(make(keyfeed::Registration::Kind::kConnection, 1)), 0);
    EXPECT_EQ(manager.add(make(keyfeed::Registration::Kind::kReport, 2)), 0);

    std::optional<sim::KeyPad> pad(std::in_place);  // one interface with two collections
    ASSERT_TRUE(support::wait_until([&] { return pad->readers() == 2; }));
    pad->hold(5);
    ASSERT_TRUE(support::wait_until([&] { return seen_count() >= 5; }));
    pad.reset();
    ASSERT_TRUE(support::wait_until([&] { return seen_count() >= 9; }));
    manager.stop();

    using Kind = keyfeed::Event::Kind;
    std::vector<std::tuple<Kind, uint32_t, int, Bytes>> seen;
    for (const auto& event : g_seen.events)
        seen.emplace_back(event.kind, event.tag, event.count, event.report);
    EXPECT_THAT(seen,
                ElementsAre(std::tuple(Kind::kConnection, 1, 1, Bytes{}), std::tuple(Kind::kConnection, 2, 1, Bytes{}),
                            std::tuple(Kind::kConnection, 1, 2, Bytes{}), std::tuple(Kind::kConnection, 2, 2, Bytes{}),
                            std::tuple(Kind::kReport, 2, 0, Bytes{3, 5}), std::tuple(Kind::kConnection, 1, 1, Bytes{}),
                            std::tuple(Kind::kConnection, 2, 1, Bytes{}), std::tuple(Kind::kConnection, 1, 0, Bytes{}),
                            std::tuple(Kind::kConnection, 2, 0, Bytes{})))
        << "each collection counts; only the report registration reads, and only its own reports";
}

TEST(KeyPadDevices, OneThatComesWhileTheyAreListedIsAddedOnce) {
    using Kind = keyfeed::Event::Kind;
    const keyfeed::DeviceFilter filter{0x000F, 0, 0x0ED1, 0x7821, 0x000C, 0x0001};
    const auto make = [&](keyfeed::Registration::Kind kind, uint32_t tag) {
        return keyfeed::Registration{filter, kind, remember, tag, keyfeed::check_value(filter, remember, tag)};
    };
    sim::device_folder();
    g_seen.events.clear();
    auto monitor = platform::PlugMonitor::start();
    ASSERT_TRUE(monitor);
    sim::KeyPad first;  // announced, and found by the listing too
    keyfeed::DeviceManager manager;
    ASSERT_TRUE(manager.start(std::move(monitor)));
    EXPECT_EQ(manager.add(make(keyfeed::Registration::Kind::kConnection, 1)), 2) << "its two collections";
    EXPECT_EQ(manager.add(make(keyfeed::Registration::Kind::kReport, 2)), 0);

    // The next one is announced after the first: once its events are in, so are any of the first.
    sim::KeyPad second("second-keypad");
    const auto last_seen = [] {
        const std::scoped_lock lock(g_seen.mutex);
        return g_seen.events.empty() ? keyfeed::Event{} : g_seen.events.back();
    };
    ASSERT_TRUE(support::wait_until([&] {
        const keyfeed::Event last = last_seen();
        return last.kind == Kind::kConnection && last.tag == 2 && last.count >= 4;
    }));
    ASSERT_TRUE(support::wait_until([&] { return second.readers() == 2; }));
    EXPECT_EQ(first.readers(), 2U) << "opened once for each collection";
    manager.stop();

    std::vector<std::tuple<Kind, uint32_t, int>> seen;
    for (const auto& event : g_seen.events)
        seen.emplace_back(event.kind, event.tag, event.count);
    EXPECT_THAT(seen, ElementsAre(std::tuple(Kind::kConnection, 1, 3), std::tuple(Kind::kConnection, 2, 3),
                                  std::tuple(Kind::kConnection, 1, 4), std::tuple(Kind::kConnection, 2, 4)))
        << "only the second arrives";
}

TEST(KeyFeedLibrary, StartsOnlyWithItsGuard) {
    support::MessageRecorder window;
    EXPECT_EQ(RequestGetData(window.handle()), 0) << "before Init";
    EXPECT_EQ(Init(kKeyFeedGuard + 1), kKeyFeedWrongGuard);
    sim::KeyPad pad;
    ASSERT_EQ(Init(kKeyFeedGuard), kKeyFeedStarted);
    EXPECT_EQ(Init(kKeyFeedGuard + 1), kKeyFeedStarted) << "started already";
    ASSERT_TRUE(support::wait_until([&] { return pad.opened(); }));

    EXPECT_EQ(SetRepeatIntervalTime(0), 1);
    EXPECT_EQ(RequestGetData(window.handle()), 1);
    pad.hold(2);
    EXPECT_THAT(window.wait_for(1), ElementsAre(keys(2)));

    EXPECT_EQ(SetRepeatIntervalTime(20), 1);
    pad.hold(0);
    EXPECT_THAT(window.wait_for(3), ElementsAre(keys(2), keys(0), keys(0)));
    EXPECT_EQ(End(), 1);
    EXPECT_EQ(RequestGetData(window.handle()), 0);
}

}  // namespace
