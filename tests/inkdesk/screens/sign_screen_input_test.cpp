/*
 * Runs the signing screen's input against simulated devices. A plugged device's points and keys
 * arrive as messages at a recorder that stands in for the frame; pump() then hands them to the
 * input, which passes points on to the input window or reports page events and warnings through
 * callbacks. Most tests therefore connect, wait for a number of messages, pump, and only then look
 * at the results. Connecting also writes back which kind of device was found, so the tests check
 * that value along with the return value.
 */
#include <gmock/gmock.h>

#include <QWidget>

#include "common/log.h"
#include "common/sign_input.h"
#include "platform/folders.h"
#include "screens/sign_screen_input.h"
#include "sim/device_bus.h"
#include "support/application.h"
#include "support/files.h"
#include "support/home.h"
#include "support/message_recorder.h"
#include "support/programs.h"
#include "support/wait.h"
#include "ui/widget_port.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

using namespace std::chrono_literals;
using platform::Message;

/// Plays the frame: it hands its messages to the input, as the reader's frame does.
class Frame : public testing::Test {
protected:
    // The members are built before this body runs, so the input gets the folder before the
    // libraries are copied into it. They are there by the time a test connects.
    Frame() {
        std::filesystem::copy_file(support::sim_folder() / "libPRVN_SIGN.so", m_folder / "libPRVN_SIGN.so");
        std::filesystem::copy_file(support::built_program_folder() / "libKeyFeed.so", m_folder / "libKeyFeed.so");
        std::filesystem::copy_file(support::sim_folder() / "libtouchmon.so", m_folder / "libtouchmon.so");
        std::filesystem::copy_file(support::sim_folder() / "libWintab32.so", m_folder / "libWintab32.so");
    }

    /// Delivers what the frame has been sent so far to the input, and gives the rest.
    std::vector<Message> pump() {
        std::vector<Message> others;
        // The size is read anew in each round, so a message that arrives during the handling of
        // another is delivered too. m_handled lives on between calls, and no message is delivered
        // twice.
        for (; m_handled < m_frame.received().size(); ++m_handled) {
            const Message message = m_frame.received()[m_handled];
            if (!m_input.on_message(message))
                others.push_back(message);
        }
        return others;
    }

    platform::Path m_folder = platform::make_private_folder(support::home() / "program");
    support::ManualClock m_clock;
    support::MessageRecorder m_frame;
    support::MessageRecorder m_input_window;
    // The input keeps a reference to this: a test sets the kind to look for, and connecting
    // replaces it with the kind found, or with DEVICE_NULL.
    tagSignDevice m_devices{.script_device = SCREEN_YJA};
    std::vector<std::pair<int, int64_t>> m_events;
    std::vector<std::string> m_warnings;
    std::atomic<bool> m_box_open = false;
    // Declared after the recorders, the lists and the clock that it refers to, so that it is built
    // after them and destroyed before them.
    SignScreenInput m_input{m_frame.handle(),
                            m_devices,
                            m_folder,
                            [this](int code, int64_t position) { m_events.emplace_back(code, position); },
                            [this](const std::string& text) { m_warnings.push_back(text); },
                            [this] { return m_box_open.load(); },
                            m_clock};
    size_t m_handled = 0;
};

TEST_F(Frame, PassesThePenDisplaysPointsToTheInputWindow) {
    sim::device_folder();
    const sim::DevicePlug display("display", "pendisplay", "packets=100,200,0;110,210,300;120,220,0\n");
    // The low word of wParam is the request: 1 names the input window and 2 starts a capture.
    // Without the first, the points would have no window to go to.
    m_input.on_message({WM_SIGNINPUT, 1, static_cast<int64_t>(m_input_window.handle())});
    m_input.on_message({WM_SIGNINPUT, 2, 1});
    ASSERT_TRUE(m_input.connect_sign_screen());
    EXPECT_EQ(m_devices.script_device, SCREEN_YJA);
    ASSERT_TRUE(support::wait_until([&] { return m_frame.received().size() >= 3; }));
    EXPECT_THAT(pump(), IsEmpty());
    // A point has 3 in the low word and the pressure in the high word, so a pressure of 300 is 300
    // << 16 | 3 and a pressure of 0 leaves a bare 3.
    EXPECT_THAT(m_input_window.wait_for(3), ElementsAre(Message{WM_SIGNINPUT, 3, pack_position(100, 200)},
                                                        Message{WM_SIGNINPUT, 300 << 16 | 3, pack_position(110, 210)},
                                                        Message{WM_SIGNINPUT, 3, pack_position(120, 220)}));
    EXPECT_THAT(m_events, IsEmpty()) << "no taps while a capture runs";
    m_input.disconnect_sign_screen();
    // Sent by hand, as no simulated device reports its own loss here; -1 as the position brings up
    // the warning.
    m_input.on_message({SignScreenInput::kPenEventMessage, 0, -1});
    EXPECT_THAT(m_warnings, ElementsAre("手写屏断开连接，如果还没有签名请勿进行签名操作！"));
}

TEST_F(Frame, ATouchMonitorTellsOfItselfAndTurnsItsKeysIntoPageEvents) {
    sim::device_folder();
    const sim::DevicePlug screen("screen", "touchscreen", "points=10,20,5;11,21,0\nbuttons=2,1;8,1;8,0;4,1\n");
    m_devices.script_device = SCREEN_MORGAN10;
    ASSERT_TRUE(m_input.connect_sign_screen());
    EXPECT_EQ(m_devices.script_device, SCREEN_MORGAN10);
    // Four button reports and two points come to just two messages, since neither the light touch
    // nor two of the reports count.
    ASSERT_TRUE(support::wait_until([&] { return m_frame.received().size() >= 2; })) << "the two keys; no capture runs";
    m_input.disconnect_sign_screen();
    EXPECT_THAT(pump(), IsEmpty());
    EXPECT_THAT(m_events, ElementsAre(std::pair(1, 0), std::pair(2, 0)));

    m_input.on_message({WM_SIGNINPUT, 1, static_cast<int64_t>(m_input_window.handle())});
    m_input.on_message({WM_SIGNINPUT, 5, 0});
    ASSERT_EQ(m_input_window.received().size(), 1U);
    // The answer carries the address of a text, not the text. It is read after on_message has
    // returned, so the input has to keep it alive beyond the call.
    EXPECT_STREQ(reinterpret_cast<const char*>(m_input_window.received()[0].lParam),
                 R"({"height":"2303","maxpress":"1023","version":"2.1","width":"4095"})");
}

TEST_F(Frame, ASteepStrokeOnTheTouchMonitorScrollsOutsideACapture) {
    sim::device_folder();
    // The stroke is 5 wide and 120 high and runs downwards, which makes it a swipe with page event
    // 2.
    const sim::DevicePlug screen("screen", "touchscreen", "points=300,100,50;302,160,50;305,220,50;305,220,0\n");
    m_devices.script_device = SCREEN_MORGAN10;
    ASSERT_TRUE(m_input.connect_sign_screen());
    ASSERT_TRUE(support::wait_until([&] { return !m_frame.received().empty(); }));
    m_input.disconnect_sign_screen();
    pump();
    EXPECT_THAT(m_events, ElementsAre(std::pair(2, 0))) << "the swipe scrolls, and is no tap";
}

TEST_F(Frame, PenPointsAreMovedByTheOffsetAndReachTheInputWindowOnlyInsideIt) {
    const support::Application application;
    QWidget input;
    // The window covers columns 100 to 299 and rows 100 to 199 of the screen, and the points are
    // measured against these.
    input.setGeometry(100, 100, 200, 100);
    std::vector<Message> received;
    const ui::WidgetPort port(&input, [&](const Message& message) {
        received.push_back(message);
        return int64_t{0};
    });
    // The offset is added before the window is checked. The point (296, 104) lies inside as sent,
    // but becomes (301, 99) and is dropped.
    m_input.set_pen_offset(5, -5);
    sim::device_folder();
    const sim::DevicePlug display("display", "pendisplay", "packets=150,150,300;20,20,300;296,104,300\n");
    m_input.on_message({WM_SIGNINPUT, 1, static_cast<int64_t>(port.handle())});
    m_input.on_message({WM_SIGNINPUT, 2, 1});
    ASSERT_TRUE(m_input.connect_sign_screen());
    ASSERT_TRUE(support::wait_until([&] { return m_frame.received().size() >= 3; }));
    // All three moved points reach the frame. The selection happens only when the frame hands them
    // to the input.
    EXPECT_THAT(m_frame.received(), ElementsAre(Message{WM_SIGNINPUT, 300 << 16 | 3, pack_position(155, 145)},
                                                Message{WM_SIGNINPUT, 300 << 16 | 3, pack_position(25, 15)},
                                                Message{WM_SIGNINPUT, 300 << 16 | 3, pack_position(301, 99)}));
    EXPECT_THAT(pump(), IsEmpty());
    // A real widget gets its messages through Qt's event loop, which has to run before anything
    // can arrive.
    EXPECT_TRUE(support::Application::run_until([&] { return !received.empty(); }));
    EXPECT_THAT(received, ElementsAre(Message{WM_SIGNINPUT, 300 << 16 | 3, pack_position(155, 145)}))
        << "the two outside the window are dropped";
    m_input.disconnect_sign_screen();
}

TEST_F(Frame, APenDisplayThatCannotTellOfItselfIsNotConnected) {
    sim::device_folder();
    // Each round silences a single answer of the display, so every one of these six is needed for
    // a connection.
    for (const char* item : {"5", "6", "4", "7", "2", "3"}) {
        const sim::DevicePlug display("display", "pendisplay", std::string("packets=\nsilent=") + item + "\n");
        // Set again in each round, because the failed attempt before has left DEVICE_NULL behind.
        m_devices.script_device = SCREEN_YJA;
        EXPECT_FALSE(m_input.connect_sign_screen()) << "item " << item;
        EXPECT_EQ(m_devices.script_device, DEVICE_NULL);
    }
}

TEST_F(Frame, AMorganScreenWithoutItsMonitorIsTriedAsAPenDisplay) {
    sim::device_folder();
    const sim::DevicePlug display("display", "pendisplay", "packets=\n");
    // The kind asked for has no device plugged in. The input falls back to the pen display and
    // must report that kind, not the one requested.
    m_devices.script_device = SCREEN_MORGAN10;
    ASSERT_TRUE(m_input.connect_sign_screen());
    EXPECT_EQ(m_devices.script_device, SCREEN_YJA);
}

TEST_F(Frame, AWacomScreenComesThroughTheTabletDriver) {
    sim::device_folder();
    const sim::DevicePlug tablet("tablet", "wintab", "packets=16383,16383,700\nkeys=2;3;5\n");
    m_devices.script_device = SCREEN_WACOM10;
    ASSERT_TRUE(m_input.connect_sign_screen());
    m_input.on_message({WM_SIGNINPUT, 1, static_cast<int64_t>(m_input_window.handle())});
    m_input.on_message({WM_SIGNINPUT, 2, 1});
    // One packet and three keys account for four messages. The fifth is waited for after these
    // have been handled, so a single pump() would not be enough to bring the point to the window.
    ASSERT_TRUE(support::wait_until([&] { return m_frame.received().size() >= 4; }));
    EXPECT_THAT(pump(), IsEmpty());
    EXPECT_THAT(m_events, ElementsAre(std::pair(1, 0), std::pair(2, 0), std::pair(0, 0)));
    ASSERT_TRUE(support::wait_until([&] { return m_frame.received().size() >= 5; }));
    pump();
    // The packet lies near the middle of the tablet and comes out near the middle of the 1280 by
    // 800 screen; the pressure of 700 is passed on as it is.
    EXPECT_THAT(m_input_window.wait_for(1), ElementsAre(Message{WM_SIGNINPUT, 700 << 16 | 3, pack_position(639, 401)}))
        << "mapped from the driver's extent to the screen's";
    m_input.on_message({WM_SIGNINPUT, 5, 0});
    EXPECT_STREQ(reinterpret_cast<const char*>(m_input_window.wait_for(2).back().lParam),
                 R"({"height":"800","maxpress":"1024","version":"1.000000","width":"1280"})");
    m_input.disconnect_sign_screen();
}

TEST_F(Frame, AContextThatCannotBeOpenedFailsTheConnection) {
    sim::device_folder();
    const sim::DevicePlug tablet("tablet", "wintab", "refuse=1\n");
    // Both kinds go through the tablet driver, which refuses to open its context.
    for (const DeviceKind kind : {SCREEN_WACOM10, SCREEN_EGALAXY195}) {
        m_devices.script_device = kind;
        EXPECT_FALSE(m_input.connect_sign_screen()) << kind;
        EXPECT_EQ(m_devices.script_device, DEVICE_NULL);
    }
    m_input.on_message({kWinTabPacket, 0, 1});  // after the driver has gone, for no screen of its kind
}

TEST_F(Frame, ATabletPacketForAnotherKindOfDeviceIsOnlyLogged) {
    QZLog log;
    ASSERT_TRUE(log.open(support::home() / "reader.log"));
    log.make_current();
    sim::device_folder();
    const sim::DevicePlug tablet("tablet", "wintab", "packets=16383,16383,700\n");
    m_devices.script_device = SCREEN_WACOM10;
    ASSERT_TRUE(m_input.connect_sign_screen());
    // The kind is changed behind the back of the connected input, which reads it afresh for each
    // packet. The number in the log is that of the kind set here.
    m_devices.script_device = PAD_KAVE;
    m_input.on_message({kWinTabPacket, 1, 1});
    EXPECT_THAT(support::read_log(support::home() / "reader.log"),
                testing::HasSubstr("unknow screen type, type = 2005"));
    EXPECT_THAT(pump(), IsEmpty());
    EXPECT_THAT(m_events, IsEmpty());
    // Restored so that the input disconnects as the kind it was connected as.
    m_devices.script_device = SCREEN_WACOM10;
    m_input.disconnect_sign_screen();
}

TEST_F(Frame, AScreenThatCannotBeConnectedCountsAsNone) {
    // The libraries are in the folder but no device is plugged in, so finding a library must not
    // be taken for finding a screen.
    for (const DeviceKind kind : {SCREEN_YJA, SCREEN_MORGAN10, SCREEN_WACOM10, PAD_KAVE}) {
        m_devices.script_device = kind;
        EXPECT_FALSE(m_input.connect_sign_screen()) << kind;
        EXPECT_EQ(m_devices.script_device, DEVICE_NULL) << kind;
    }
}

TEST_F(Frame, ATapNeedsMoreThanFiveMilliseconds) {
    EXPECT_FALSE(m_input.detect_pen_tap(10, 20, 50));
    // Exactly 5 ms is still too short, 6 ms is enough. The manual clock moves on without real
    // waiting, which makes the limit exact.
    m_clock.sleep_for(5ms);
    EXPECT_FALSE(m_input.detect_pen_tap(10, 20, 0)) << "too quick";
    EXPECT_FALSE(m_input.detect_pen_tap(10, 20, 50));
    m_clock.sleep_for(6ms);
    EXPECT_TRUE(m_input.detect_pen_tap(30, 40, 0));
    m_frame.wait_for(1);
    pump();
    // The event carries the place where the pen was lifted, (30, 40), and not where it went down.
    // It takes the way through the frame's messages, hence the pump() before.
    EXPECT_THAT(m_events, ElementsAre(std::pair(3, pack_position(30, 40))));
}

TEST_F(Frame, WhileAMessageBoxIsUpThePenNeitherTapsNorSwipes) {
    m_box_open = true;
    EXPECT_FALSE(m_input.detect_pen_tap(10, 20, 50));
    m_clock.sleep_for(10ms);
    EXPECT_FALSE(m_input.detect_pen_tap(10, 20, 0));
    for (const int y : {100, 160, 220})
        EXPECT_TRUE(m_input.detect_pen_swipe(300, y, 50)) << "the box takes the point";
    EXPECT_TRUE(m_input.detect_pen_swipe(300, 220, 0));

    m_box_open = false;
    // The pen-down was ignored under the box, so a lift after the box has closed has no beginning
    // to be measured from.
    EXPECT_FALSE(m_input.detect_pen_tap(30, 40, 0)) << "the pen went down while the box was up";
    EXPECT_FALSE(m_input.detect_pen_swipe(300, 220, 0)) << "nor did a swipe begin";
    m_clock.sleep_for(1s);
    pump();
    EXPECT_THAT(m_events, IsEmpty());
    EXPECT_THAT(m_frame.received(), IsEmpty());
}

// A message counts only if it carries the expected tag and a known key. Of the three sent, just
// the last has both.
TEST_F(Frame, KeysOfTheKeyPadTurnPages) {
    sim::device_folder();
    EXPECT_TRUE(m_input.init_key_consumer());
    m_input.on_message({kKeyFeedMessage, 0x434F4E54, 1});   // not a key
    m_input.on_message({kKeyFeedMessage, kKeyFeedTag, 4});  // no key of ours
    m_input.on_message({kKeyFeedMessage, kKeyFeedTag, 2});
    EXPECT_THAT(m_events, ElementsAre(std::pair(2, 0)));
    m_devices.script_device = SCREEN_WACOM10;
    EXPECT_FALSE(m_input.init_key_consumer()) << "not for this screen";
}

TEST_F(Frame, AnswersTheInputWindowsRequests) {
    m_input.on_message({WM_SIGNINPUT, 1, static_cast<int64_t>(m_input_window.handle())});
    // No capture was started with request 2; knowing the window is enough for this point to be
    // passed on.
    m_input.on_message({WM_SIGNINPUT, 3 | 300 << 16, pack_position(5, 6)});
    m_input.on_message({WM_SIGNINPUT, 5, 0});
    // The order is left open between the point and the answer to request 5. The answer's lParam is
    // an address, so only its wParam is compared.
    EXPECT_THAT(m_input_window.wait_for(2),
                testing::UnorderedElementsAre(Message{WM_SIGNINPUT, 300 << 16 | 3, pack_position(5, 6)},
                                              testing::Field(&Message::wParam, 5)));
    // Request 4 ends the capture and makes the input forget the window, so the count stays at 2
    // after another point.
    m_input.on_message({WM_SIGNINPUT, 4, 1});
    m_input.on_message({WM_SIGNINPUT, 3, pack_position(7, 8)});
    EXPECT_EQ(m_input_window.received().size(), 2U) << "no input window once the capture has finished";
}

}  // namespace
