/*
 * Feeds reports from a simulated pen tablet through the TB functions and the tablet classes, and
 * checks what comes out: window messages, packets and the commands sent back to the device.
 * Reports are handled while the test goes on, so tests wait for the expected messages first and
 * then drain the packets. The fixture uses the process-wide TB functions, while the plugging and
 * answer tests make a tablet::Tablet of their own. Ring, geometry and filter are tested without a
 * device, and the status tests load the built library at run time.
 */
#include <gmock/gmock.h>

#include "TabletBridge.h"
#include "TbUsbChk.h"
#include "platform/folders.h"
#include "platform/key_tree.h"
#include "platform/library.h"
#include "sim/pen_tablet.h"
#include "stroke_filter.h"
#include "support/files.h"
#include "support/home.h"
#include "support/message_recorder.h"
#include "support/programs.h"
#include "support/wait.h"
#include "tablet.h"

using testing::ElementsAre;
using testing::FieldsAre;

namespace {

using namespace std::chrono_literals;

/// Every library of the process has the same number for the tablet's message.
const uint32_t kMessage = platform::register_message(kTabletMessageName);
const Bytes kIdentify{5, 0x88, 0x70};
const Bytes kStart{5, 0x11, 0x70};
const Bytes kKeySeen{5, 0xAA, 0x70};

/// x, y, pressure, state, button and the reserved bytes, copied out of the packed packet.
using Fields = std::tuple<int, int, int, int, int, int, int, int, int>;

// Takes packets until none is left, so a second call returns only what arrived since. Tuples let
// one matcher compare all nine fields.
std::vector<Fields> packets() {
    std::vector<Fields> taken;
    for (TabletPacket p{}; TBPacketsGet(&p) == 1;)
        taken.emplace_back(p.x, p.y, p.pressure, p.state, p.button, p.reserved1[0], p.reserved1[1], p.reserved2,
                           p.reserved3);
    return taken;
}

// Also requires state, button and reserved bytes to be zero or none, so a stray value in a pen
// packet fails the test.
auto pen(int x, int y, int pressure) {
    return FieldsAre(x, y, pressure, 0, kTabletButtonNone, 0, 0, 0, 0);
}

auto key(uint8_t button) {
    return FieldsAre(0, 0, 0, 0, button, 0, 0, 0, 0);
}

// Device and window are members, so both exist before TBInit runs in the constructor and until
// TBClose has run in the destructor. The constructor uses EXPECT because ASSERT returns a
// value-less return, which a constructor does not allow in gtest.
class Tablet : public testing::Test {
protected:
    Tablet() {
        PenDeviceInfo info{};
        int32_t message = 0;
        EXPECT_EQ(TBInit(&info, &message, m_window.handle()), 1);
        EXPECT_EQ(message, static_cast<int32_t>(kMessage));
        EXPECT_THAT(info, FieldsAre(0x0B57, 0x8420, 6144, 3072, 1024, 0));
    }
    ~Tablet() override { TBClose(0); }

    sim::PenTablet m_tablet;
    support::MessageRecorder m_window;
};

TEST_F(Tablet, IsIdentifiedAndStarted) {
    EXPECT_THAT(m_tablet.commands(), ElementsAre(kIdentify, kStart));
    // Closing sends a command of its own, and TBClearSig still reaches the device afterwards.
    EXPECT_EQ(TBClose(0), 1);
    EXPECT_EQ(m_tablet.commands().back(), (Bytes{5, 0x22, 0x70}));
    EXPECT_EQ(TBClearSig(), 1);
    EXPECT_EQ(m_tablet.commands().back(), (Bytes{5, 0x33, 0x70}));
}

// The samples are 10 apart but come out 5 apart, as 1000, 1005, 1010 and 1015: the filter lags
// behind a slow pen. Raw height 4574 becomes 1536, and raw pressure 542 becomes 500.
TEST_F(Tablet, SmoothsAStrokeAndMapsItsHeight) {
    for (const uint16_t x : {1000, 1010, 1020, 1030})
        m_tablet.touch(x, 4574, 542);
    const auto& messages = m_window.wait_for(4);
    ASSERT_EQ(messages.size(), 4U);
    // The first number packs x and y: 0x03E8 is 1000 and 0x0600 is 1536. The low half of the
    // second, 0x01F4, is the pressure 500.
    EXPECT_EQ(messages[0], (platform::Message{kMessage, 0x03E80600, 0x280001F4}));
    EXPECT_THAT(packets(),
                ElementsAre(pen(1000, 1536, 500), pen(1005, 1536, 500), pen(1010, 1536, 500), pen(1015, 1536, 500)));

    TabletPacket packet{};
    // A value that no packet set, so the check can tell a zeroed packet from an untouched one.
    packet.x = 77;
    EXPECT_EQ(TBPacketsGet(&packet), 0) << "all taken";
    EXPECT_EQ(packet.x, 0) << "zeroed";
    EXPECT_EQ(TBPacketsGet(nullptr), 0);
}

// Pressure counts from 42 upwards: 42 gives 0 and 43 gives 1. Outside the writing area it is 0
// whatever the pen reports, as with the 600 below.
TEST_F(Tablet, LightTouchesAndHoveringCarryNoPressure) {
    m_tablet.reset(3000, 9000);      // raw values, not mapped; the filter forgets earlier strokes
    m_tablet.touch(100, 5000, 42);   // too light to start a stroke
    m_tablet.touch(900, 5000, 43);   // starts one: the filter forgets the sample above
    m_tablet.hover(2000, 900);       // below the writing area
    m_tablet.touch(500, 8192, 600);  // beyond the area
    const auto& messages = m_window.wait_for(5);
    ASSERT_EQ(messages.size(), 5U);
    // The message of a reset has no position, although its packet keeps the raw 3000 and 9000.
    EXPECT_EQ(messages[0], (platform::Message{kMessage, 0, kTabletPenFlag}));
    EXPECT_THAT(packets(), ElementsAre(pen(3000, 9000, 0), pen(100, 1717, 0), pen(900, 1717, 1), pen(2000, 0, 0),
                                       pen(500, 3072, 0)));
}

TEST_F(Tablet, PadKeysAreAcknowledged) {
    m_tablet.press(0xFF);
    m_tablet.press(0x00);
    m_tablet.press(0x42);  // no key of this tablet, but acknowledged all the same
    // These three reports are no key presses: they bring no acknowledgement, message or packet, so
    // the counts below come from the presses alone.
    m_tablet.send(Bytes{2, 0x55, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0xFF});
    m_tablet.send(Bytes{3, 0xA1, 0, 0, 0, 0, 0, 0});
    m_tablet.send(Bytes{2, 0x99, 0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(support::wait_until([&] { return m_tablet.commands().size() == 5; }));
    EXPECT_THAT(m_tablet.commands(), ElementsAre(kIdentify, kStart, kKeySeen, kKeySeen, kKeySeen));
    EXPECT_THAT(m_window.wait_for(2), ElementsAre(platform::Message{kMessage, 0, kTabletOkKey},
                                                  platform::Message{kMessage, 0, kTabletCancelKey}));
    EXPECT_THAT(packets(), ElementsAre(key(kTabletButtonOk), key(kTabletButtonCancel)));
}

TEST(TabletPlugging, AnUnpluggedTabletGivesNothingUntilItIsBack) {
    // Optional, so that the test can unplug the device with reset() and plug in a new one with
    // emplace().
    std::optional<sim::PenTablet> device(std::in_place);
    support::MessageRecorder window;
    tablet::Tablet tablet;
    PenDeviceInfo info{};
    int32_t message = 0;
    ASSERT_EQ(tablet.init(info, message, window.handle()), 1);
    device->touch(1000, 4574, 542);
    window.wait_for(1);
    device.reset();
    TabletPacket packet{};
    // The first poll may still take the stored touch, which returns 1, so the check is repeated.
    // With the tablet connected, an empty ring would zero the 77.
    EXPECT_TRUE(support::wait_until([&] {
        packet.x = 77;
        return tablet.take_packet(&packet) == 0 && packet.x == 77;
    })) << "no tablet: the packet is left alone";

    device.emplace();
    EXPECT_TRUE(support::wait_until([&] { return device->opened(); })) << "it is opened again when it arrives";
    EXPECT_THAT(device->commands(), testing::IsEmpty()) << "but started only by the next initialisation";
    EXPECT_EQ(tablet.init(info, message, window.handle()), 1);
    EXPECT_EQ(tablet.close(), 1);
}

TEST(TabletMessage, IsRegisteredByName) {
    // Windows gives registered messages numbers from 0xC000 up, and the same range is expected
    // here.
    EXPECT_GE(kMessage, 0xC000U);
    EXPECT_EQ(platform::register_message(kTabletMessageName), kMessage);
    EXPECT_NE(platform::register_message("another message"), kMessage);
}

TEST(TabletRing, KeepsTheLast31) {
    tablet::PacketRing ring;
    // Writes 0 to 31, one more than the ring holds, so 0 gives way and 1 is the oldest left.
    for (int i = 0; i < 32; ++i)
        ring.write(TabletPacket{.x = i});
    TabletPacket out{};
    ASSERT_TRUE(ring.take(out));
    EXPECT_EQ(out.x, 1) << "the oldest was dropped";
    // Starts at 1 for the packet taken above. The take that fails at the end leaves the packet
    // alone, so it still holds 31.
    int taken = 1;
    while (ring.take(out))
        ++taken;
    EXPECT_EQ(taken, 31);
    EXPECT_EQ(out.x, 31);
}

TEST(TabletGeometry, MapsTheWritingBand) {
    // Raw heights 956 to 8191 keep their pressure. One step outside, at 955 or 8192, the height is
    // held at 0 or 3072 and the pressure becomes 0.
    const struct {
        uint16_t raw;
        int y, pressure;
    } cases[] = {{955, 0, 0}, {956, 0, 9}, {4574, 1536, 9}, {8191, 3071, 9}, {8192, 3072, 0}};
    for (const auto& c : cases) {
        const auto mapped = tablet::map_y(c.raw, 9);
        EXPECT_EQ(mapped.y, c.y) << c.raw;
        EXPECT_EQ(mapped.pressure, c.pressure) << c.raw;
    }
}

TEST(TabletGeometry, NamesDirectionsInStepsOfATurn) {
    // A full turn has 256 steps, so a quarter is 64. The direction (10, 1) is about 5.7 degrees,
    // or 4.06 steps, and gives 4; its mirror (10, -1) gives 256 - 4 = 252. No movement gives 0.
    const struct {
        int dx, dy, code;
    } cases[] = {{5, 0, 0},  {0, 5, 64},  {-5, -5, 160}, {0, 0, 0},      {-3, 0, 128}, {0, -1, 192},
                 {10, 1, 4}, {1, 10, 60}, {-10, 1, 124}, {-10, -1, 132}, {10, -1, 252}};
    for (const auto& c : cases)
        EXPECT_EQ(tablet::direction_code(c.dx, c.dy), c.code) << c.dx << "," << c.dy;
}

// The first sample passes unchanged. Each later one must move on from the last result without
// passing the raw position, 1000 + 100 * i.
TEST(TabletFilter, FollowsAFastStrokeClosely) {
    tablet::StrokeFilter filter;
    std::vector<int> xs;
    xs.reserve(12);
    for (int i = 0; i < 12; ++i)
        xs.push_back(filter.smooth({static_cast<uint16_t>(1000 + 100 * i), 2000}).x);
    EXPECT_EQ(xs.front(), 1000);
    for (size_t i = 1; i < xs.size(); ++i) {
        EXPECT_GT(xs[i], xs[i - 1]) << i;
        EXPECT_LE(xs[i], 1000 + 100 * static_cast<int>(i)) << "never ahead of the pen";
    }
    filter.reset();
    EXPECT_EQ(filter.smooth({50, 60}).x, 50) << "a new stroke starts afresh";
}

TEST(TabletAnswers, WithoutThemInitialisationFails) {
    // Short waits, so that initialisations bound to fail do not hold up the tests.
    const tablet::Patience brief{20ms, 3, 1ms};
    const struct {
        sim::PenTablet::Answers answers;
        bool notice;
    } cases[] = {
        {sim::PenTablet::Answers::kNoInformation, true},
        {sim::PenTablet::Answers::kWrongInformation, false},
        {sim::PenTablet::Answers::kNoAcknowledgements, false},
    };
    for (const auto& c : cases) {
        sim::PenTablet device;
        device.answer(c.answers);
        support::MessageRecorder window;
        tablet::Tablet tablet(brief);
        PenDeviceInfo info{};
        int32_t message = 0;
        EXPECT_EQ(tablet.init(info, message, window.handle()), 0);
        // The message number is filled in even when initialisation fails. Only a tablet that gives
        // no information also brings a message to the window.
        EXPECT_EQ(message, static_cast<int32_t>(kMessage));
        EXPECT_EQ(window.received().size(), c.notice ? 1U : 0U);
    }
}

TEST(TabletAnswers, WithoutAWindowEveryWindowIsTold) {
    sim::PenTablet device;
    // Its handle is never passed to init, so a message that it gets was sent to all windows.
    support::MessageRecorder bystander;
    tablet::Tablet tablet;
    PenDeviceInfo info{};
    int32_t message = 0;
    ASSERT_EQ(tablet.init(info, message, platform::WindowHandle::kNone), 1);
    device.press(0xFF);
    EXPECT_THAT(bystander.wait_for(1), ElementsAre(platform::Message{kMessage, 0, kTabletOkKey}));
}

TEST(TabletStatus, AsksTheUsbCheck) {
    // A folder of its own, so that the bridge finds a USB check beside it only once the test has
    // copied one there.
    const platform::Path folder = platform::make_private_folder(support::home() / "program");
    std::filesystem::copy_file(support::built_program_folder() / "libTabletBridge.so", folder / "libTabletBridge.so");
    const auto bridge = platform::Library::at(folder / "libTabletBridge.so");
    const auto status = bridge.function<decltype(TBGetStatus)>("TBGetStatus");
    ASSERT_TRUE(status);
    EXPECT_EQ(status(), -1) << "no USB check";

    // The bridge stays loaded while the check is added, so the failed search before must not be
    // remembered.
    std::filesystem::copy_file(support::sim_folder() / "libTbUsbChk.so", folder / "libTbUsbChk.so");
    EXPECT_EQ(status(), 0);
    {
        const sim::PenTablet present;
        EXPECT_EQ(status(), 1);
    }
    const sim::PenTablet other(0x8401);  // opened by TBInit, but not counted here
    EXPECT_EQ(status(), 0);
}

TEST(TabletStatus, AsksTheUsbCheckThatTheKeyTreeNames) {
    const auto status = platform::Library::at(support::built_program_folder() / "libTabletBridge.so")
                            .function<decltype(TBGetStatus)>("TBGetStatus");
    ASSERT_TRUE(status);
    // Plugged in for the whole test, so each -1 below comes from the check that was not loaded and
    // not from a missing tablet.
    const sim::PenTablet present;
    const auto configure = [](const std::string& path) {
        return platform::key_tree::set(kUsbCheckKey, {{kUsbCheckValue, path}});
    };
    ASSERT_TRUE(configure((support::sim_folder() / "libTbUsbChk.so").string()));
    EXPECT_EQ(status(), 1);
    // The same library has just answered 1 through its full path, so the value must be read anew
    // on each call.
    ASSERT_TRUE(configure("libTbUsbChk.so"));
    EXPECT_EQ(status(), -1) << "a relative path is refused, not looked for";
    ASSERT_TRUE(configure((support::home() / "absent.so").string()));
    EXPECT_EQ(status(), -1);
}

}  // namespace
