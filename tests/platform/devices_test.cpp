/*
 * Runs the device layer against simulated hardware: report descriptors are parsed from plain
 * bytes, while SCSI units, HID functions and USB plugs are put on a simulated bus, then listed,
 * opened and used through the platform's calls. A simulated device is there as long as its object
 * lives, so one that has to vanish during a test sits in a std::optional. After its reset, a
 * handle opened earlier must report the loss instead of waiting for data.
 */
#include <gmock/gmock.h>

#include "devices/hid.h"
#include "devices/scsi.h"
#include "sim/device_bus.h"
#include "support/files.h"
#include "support/wait.h"

using namespace platform;
using namespace std::chrono_literals;
using support::hex;
using support::kPatience;

TEST(ReportDescriptor, GivesCollectionsAndLengths) {
    // The keyboard of HID 1.11, appendix E.6.
    const Bytes keyboard = hex(
        "05 01 09 06 A1 01 05 07 19 E0 29 E7 15 00 25 01 75 01 95 08 81 02 95 01 75 08 81 01 95 05 75 01 05 08 19 01"
        "29 05 91 02 95 01 75 03 91 01 95 06 75 08 15 00 25 65 05 07 19 00 29 65 81 00 C0");
    const auto plain = parse_report_descriptor(keyboard);
    ASSERT_EQ(plain.size(), 1u);
    // Lengths are whole bytes plus one for the report number, counted even where the descriptor
    // numbers no reports. Input has 8 + 8 + 6 * 8 = 64 bits, so 8 + 1 = 9; output has 5 + 3 = 8
    // bits, so 1 + 1 = 2.
    EXPECT_EQ(std::tuple(plain[0].usage_page, plain[0].usage, plain[0].input_length, plain[0].output_length),
              std::tuple(1, 6, 9u, 2u));

    // Numbered reports, a nested collection, push and pop, and a usage that names its own page.
    const auto numbered = parse_report_descriptor(
        hex("0B 01 00 0C 00 A1 01 85 03 75 08 95 01 A4 95 04 A1 00 B1 02 C0 B4 81 02 85 04 95 02 81 02 C0"));
    ASSERT_EQ(numbered.size(), 1u);
    // The push saves a count of 1 before the nested collection's feature report takes 4 bytes: 4 +
    // 1 = 5. The pop restores 1 for input report 3 (1 + 1 = 2), and report 4 has 2 + 1 = 3. The
    // input length is that of the longest report.
    EXPECT_EQ(std::tuple(numbered[0].usage_page, numbered[0].input_length, numbered[0].feature_length),
              std::tuple(0x0C, 3u, 5u));
    EXPECT_THAT(numbered[0].input_ids, testing::ElementsAre(3, 4));

    // In turn: an end without a collection, a pop without a push, a size and count whose product
    // overflows 32 bits, and a long item that promises 9 bytes which do not follow. The keyboard
    // read before the damage is kept, and nothing after it is added.
    for (const char* broken :
         {"C0 A1 01 C0", "B4 A1 01 C0", "A1 01 77 FFFFFFFF 97 FFFFFFFF 81 02 C0", "A1 01 FE 09 C0"})
        EXPECT_EQ(parse_report_descriptor(concat({keyboard, hex(broken)})).size(), 1u) << broken;
}

TEST(Scsi, CarriesCommandsUntilUnplugged) {
    Bytes stored;
    std::optional<sim::ScsiPort> unit(std::in_place, "key10",
                                      sim::ScsiUnit{.vendor = "ZN VEMO",
                                                    .product = "Key",
                                                    .cd_rom = true,
                                                    .on_data_out =
                                                        [&](ByteView cdb, ByteView data) {
                                                            // The comma operator stores the command with its
                                                            // data, then returns the first command byte as the
                                                            // outcome: 0x00 makes the send fail, 0xEF lets it
                                                            // succeed.
                                                            return stored = concat({cdb, data}), cdb[0];
                                                        },
                                                    .on_data_in = [&](ByteView, size_t) { return stored; }});
    const sim::ScsiPort guarded("key9", {.admits = [](const Peer&) { return false; }});

    const auto units = scsi_devices();
    // The guarded unit comes first although it was made last and "key10" sorts before "key9" as
    // text: the numbers in the names decide.
    ASSERT_EQ(units.size(), 2u);
    EXPECT_TRUE(ScsiDevice::open(units[0].path).access_denied);
    EXPECT_EQ(units[1].hardware_id(), "ven_zn_vemo&prod_key");
    EXPECT_EQ(units[1].kind, ScsiInfo::Kind::kCdRom);

    const auto device = ScsiDevice::open(units[1].path).device;
    ASSERT_TRUE(device);
    EXPECT_FALSE(device->send(hex("00"), {}, kPatience));
    EXPECT_TRUE(device->send(hex("EF 01"), hex("AA BB"), kPatience));
    // The unit offers all four stored bytes, EF 01 AA BB, and the caller gets no more than the
    // three it asked for.
    EXPECT_EQ(device->receive(hex("EF 02"), 3, kPatience), hex("EF 01 AA"));
    EXPECT_TRUE(device->present());

    unit.reset();
    EXPECT_FALSE(device->present());
    EXPECT_FALSE(device->receive(hex("EF 02"), 3, kPatience));
    // A unit that is gone must not look like one that denies access.
    EXPECT_FALSE(ScsiDevice::open(units[1].path).access_denied);
}

TEST(Hid, ACollectionSeesOnlyItsOwnReports) {
    std::optional<sim::HidPort> tablet;
    tablet.emplace("tablet", sim::HidFunction{.vendor_id = 0x0B57,
                                              .product_id = 0x8420,
                                              .collections = {{1, 2, 1, 3}, {0x0D, 1, 2, 2, 0, 0, 5, 2}},
                                              .on_feature = [&](ByteView report) {
                                                  // A report of the other collection goes out first,
                                                  // so the pen's read has to pass over it to reach
                                                  // report 2.
                                                  tablet->send_input(hex("01 00 00 00"));
                                                  tablet->send_input(concat({hex("02"), report.subspan(1)}));
                                              }});
    const auto found = hid_devices();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[1].id, (UsbId{0x0B57, 0x8420}));
    const auto pen = HidDevice::open(found[1]).device;

    Bytes report;
    ASSERT_TRUE(pen->set_feature(hex("05 11 70")));
    EXPECT_EQ(pen->read(report, kPatience), IoResult::kDone);
    EXPECT_EQ(report, hex("02 11 70"));

    tablet->send_input(hex("02 00 00"));
    pen->flush_input();
    // A deadline of zero only looks at what is waiting, so this shows that the flush dropped the
    // report.
    EXPECT_EQ(pen->read(report, 0s), IoResult::kTimedOut);
    tablet.reset();
    EXPECT_EQ(pen->read(report, kPatience), IoResult::kClosed);
}

TEST(PlugMonitor, TellsOfChangesAfterItsStart) {
    std::optional<sim::UsbPlug> plug(std::in_place, "key", 0x096E, 0x0703);
    EXPECT_THAT(*usb_devices(), testing::ElementsAre(UsbId{0x096E, 0x0703}));
    const auto monitor = PlugMonitor::start();
    EXPECT_FALSE(monitor->next(0s));

    // Emplacing destroys the old plug before it makes the new one, hence a departure and then an
    // arrival with the same id.
    plug.emplace("key", 0x096E, 0x0703);
    for (const bool arrived : {false, true}) {
        const auto notice = monitor->next(kPatience);
        ASSERT_TRUE(notice);
        EXPECT_EQ(std::pair(notice->arrived, notice->id), std::pair(arrived, UsbId{0x096E, 0x0703}));
    }

    // What a killed simulator leaves behind is no device.
    support::write_file(sim::device_folder() / "dead.usb", "vid=1\npid=2\n");
    EXPECT_FALSE(monitor->next(0s));

    Waker stop;
    stop.raise();
    // Without a deadline only the waker can end this call. It was raised beforehand, so a raise
    // must last until someone waits.
    EXPECT_FALSE(monitor->next(Deadline::never(), &stop));
}
