#include <openssl/x509.h>
#include <sys/wait.h>

#include <csignal>

#include "pad_calls.h"
#include "platform/descriptor.h"
#include "platform/folders.h"
#include "platform/library.h"
#include "platform/secrets.h"
#include "sim/device_bus.h"
#include "support/files.h"
#include "support/home.h"
#include "support/message_recorder.h"

using support::hex;
using testing::ElementsAre;
using testing::FieldsAre;
using testing::IsEmpty;

namespace {

std::string info_text(int32_t kind) {
    std::string text(1024, 'x');
    PadBuffer out{text.data()};
    EXPECT_EQ(getDevInfo(nullptr, &kind, &out), SAR_OK);
    EXPECT_EQ(out.len, 128);
    return text.c_str();
}

/// Asks the openssl program, which shares none of our SM2 code, whether the signature fits the digest under the key.
bool openssl_verifies(ByteView point, ByteView digest, ByteView signature) {
    const Bytes key = crypto::to_der<EVP_PKEY>(crypto::sm2::public_key(point).get(), i2d_PUBKEY);
    return support::run({"openssl", "pkeyutl", "-verify", "-pubin", "-keyform", "DER", "-inkey",
                         support::write_file("key.der", key), "-in", support::write_file("digest", digest), "-sigfile",
                         support::write_file("signature.der", crypto::sm2::signature_to_der(signature))})
               .status == 0;
}

Bytes openssl_sm3(ByteView data) {
    return to_bytes(support::run({"openssl", "dgst", "-sm3", "-binary"}, data).output);
}

int32_t start_pen(platform::WindowHandle window) {
    PenDeviceInfo info{};
    int32_t message = 0;
    return Kave_Init(&info, &message, window);
}

}  // namespace

TEST(Pad, PinsTravelAsTheDeviceExpects) {
    sim::SigningPad pad;
    const OpenPad open;
    pad.control("challenge 0102030405060708");
    ASSERT_EQ(login(kPadUserPin, "12345678"), SAR_OK);
    pad.take_commands();

    ASSERT_EQ(changePass("12345678", "87654321"), SAR_OK);
    const auto random = FieldsAre("EF018050000000000800", "", 10);
    EXPECT_THAT(
        pad.take_commands(),
        ElementsAre(random, FieldsAre("EF018018000112000000", "01005B21F57370D6ADE8B84EF018F616013E", 258), random,
                    FieldsAre("EF018416000116000000", "0100F57F188F8986AF91FD6408B567500F11CAC28DCF", 18), random,
                    FieldsAre("EF018018000112000000", "010006B25716D9E5469AFEA1D2E6CBD6B7E3", 258)))
        << "the new PIN is shown once it is set";

    EXPECT_EQ(login(kPadUserPin, "12345678"), SAR_PIN_INCORRECT);
    EXPECT_EQ(Signature(), SAR_FAIL) << "a failed login leaves no application open";
    EXPECT_EQ(login(kPadUserPin, "87654321"), SAR_OK);

    pad.take_commands();
    EXPECT_EQ(changePass("87654321", "12345678901234567"), SAR_PIN_LEN_RANGE);
    EXPECT_EQ(login(kPadUserPin, "12345678901234567"), SAR_PIN_LEN_RANGE);
    EXPECT_THAT(pad.take_commands(), IsEmpty());
}

TEST(Pad, OnlyAnSoWhoHasLoggedInUnlocksTheUser) {
    sim::SigningPad pad;
    std::optional<OpenPad> open(std::in_place);
    for (const uint32_t result : {SAR_PIN_INCORRECT, SAR_PIN_INCORRECT, SAR_PIN_LOCKED})
        EXPECT_EQ(login(kPadUserPin, "wrong"), result);
    EXPECT_EQ(login(kPadUserPin, sim::kPadUserPin), SAR_PIN_LOCKED);

    ASSERT_EQ(login(kPadSoPin, sim::kPadSoPin), SAR_OK);
    ASSERT_EQ(changePass(sim::kPadSoPin, "another SO PIN"), SAR_OK);
    EXPECT_EQ(unlockUserPass("sixteen letters!"), SAR_OK);
    EXPECT_EQ(login(kPadUserPin, "sixteen letters!"), SAR_OK);

    open.emplace();
    pad.take_commands();
    EXPECT_EQ(unlockUserPass("1"), SAR_USER_NOT_LOGGED_IN);
    EXPECT_THAT(pad.take_commands(), IsEmpty());
}

TEST(Pad, TellsOfItself) {
    sim::SigningPad pad({"--cd-rom"});
    int32_t kind = -1;
    PadInfo geometry{};
    PadBuffer out{&geometry};
    EXPECT_EQ(getDevInfo(nullptr, &kind, &out), SAR_FAIL);
    EXPECT_EQ(closeDev(&kind), SAR_FAIL);

    const OpenPad open;
    EXPECT_EQ(getDevInfo(nullptr, &kind, &out), SAR_OK);
    EXPECT_THAT(geometry, FieldsAre(240, 128, 0, 6143, 0, 3071, 0, 1023));
    ASSERT_EQ(SetSN("PAD-0042", 8), SAR_OK);
    EXPECT_EQ(info_text(kPadSerialNumber), "PAD-0042");
    EXPECT_EQ(info_text(kPadCosVersion), "1.32");
    pad.control("reply 04 0000" + to_hex(Bytes(286, 0x2B)));
    EXPECT_EQ(info_text(kPadCosVersion), "2.2b");
}

TEST(Pad, SignsWithAFreshKeyThatItsOwnKeyVouchesFor) {
    sim::SigningPad pad;
    const OpenPad open;
    EXPECT_EQ(EventSignature().result, SAR_USER_NOT_LOGGED_IN);
    ASSERT_EQ(login(kPadUserPin, sim::kPadUserPin), SAR_OK);

    const EventSignature first;
    const EventSignature second(Bytes(512, 1));
    EXPECT_TRUE(first.holds(pad.device_key()));
    EXPECT_TRUE(second.holds(pad.device_key()));
    EXPECT_NE(first.event_key, second.event_key);
    EXPECT_TRUE(openssl_verifies(first.event_key, first.hash, first.by_event_key));
    EXPECT_TRUE(
        openssl_verifies(pad.device_key(), openssl_sm3(concat({first.data, first.event_key})), first.by_device));
    EXPECT_FALSE(openssl_verifies(second.event_key, first.hash, first.by_event_key));

    pad.take_commands();
    EXPECT_EQ(EventSignature(Bytes(513)).result, SAR_FAIL);
    EXPECT_EQ(EventSignature("").result, SAR_FAIL);
    EXPECT_EQ(EventSignature("data", 20).result, SAR_FAIL);
    EXPECT_THAT(pad.take_commands(), IsEmpty());

    for (const char* trouble : {"truncate CA 193", "truncate CA 2", "truncate CA 1", "fail CA", "vanish CA"}) {
        pad.control(trouble);
        const EventSignature failed;
        EXPECT_EQ(failed.result, kTransportFailure) << trouble;
        EXPECT_EQ(failed.by_device, Bytes(64)) << trouble;
    }
}

/// A PIN shown by a process that then ended without closing the pad signs for nobody after it.
TEST(Pad, ALoginEndsWithTheProcessThatGaveIt) {
    sim::SigningPad pad;
    platform::Waker logged_in;
    const pid_t other = fork();
    if (other == 0) {
        void* handle = nullptr;
        if (openDev(&handle, 10) == SAR_OK && login(kPadUserPin, sim::kPadUserPin) == SAR_OK)
            logged_in.raise();
        pause();
    }
    ASSERT_EQ(platform::wait_readable(logged_in.fd(), support::kPatience), platform::IoResult::kDone);
    kill(other, SIGKILL);
    ASSERT_EQ(waitpid(other, nullptr, 0), other);
    const OpenPad open;
    EXPECT_EQ(EventSignature().result, SAR_USER_NOT_LOGGED_IN);
    ASSERT_EQ(login(kPadUserPin, sim::kPadUserPin), SAR_OK);
    EXPECT_EQ(EventSignature().result, SAR_OK);
}

/// Two processes with the pad open at once: a PIN that the second shows signs nothing for the first, which opened
/// before it and showed none.
TEST(Pad, ALoginServesOnlyTheProcessThatGaveIt) {
    sim::SigningPad pad;
    platform::Waker opened, logged_in;
    const pid_t other = fork();
    if (other == 0) {
        void* handle = nullptr;
        if (platform::wait_readable(opened.fd(), support::kPatience) == platform::IoResult::kDone &&
            openDev(&handle, 10) == SAR_OK && login(kPadUserPin, sim::kPadUserPin) == SAR_OK)
            logged_in.raise();
        pause();
    }
    {
        const OpenPad open;
        opened.raise();
        ASSERT_EQ(platform::wait_readable(logged_in.fd(), support::kPatience), platform::IoResult::kDone);
        EXPECT_EQ(EventSignature().result, SAR_USER_NOT_LOGGED_IN);
        ASSERT_EQ(login(kPadUserPin, sim::kPadUserPin), SAR_OK);
        EXPECT_EQ(EventSignature().result, SAR_OK);
    }
    kill(other, SIGKILL);
    ASSERT_EQ(waitpid(other, nullptr, 0), other);
}

TEST(Pad, ANewOneIsPreparedAndGetsItsKey) {
    sim::SigningPad pad({"--blank"});
    const OpenPad open;
    EXPECT_EQ(Signature(), SAR_FAIL);
    ASSERT_EQ(initDev("first SO", "first user"), SAR_OK);
    ASSERT_EQ(initDev("so", "user"), SAR_OK);
    ASSERT_EQ(login(kPadUserPin, "user"), SAR_OK);

    Bytes made(64);
    Bytes read(64);
    PadBuffer made_out{made.data()};
    PadBuffer read_out{read.data(), -1};
    EXPECT_EQ(ReadDevKey(&open.handle, &read_out), SAR_FILE_NOT_EXIST);
    for (int round = 0; round < 2; ++round)
        ASSERT_EQ(genDeviceKeyPair(&open.handle, &made_out), SAR_OK);
    ASSERT_EQ(ReadDevKey(&open.handle, &read_out), SAR_OK);
    EXPECT_EQ(read, made);
    EXPECT_EQ(std::pair(made_out.len, read_out.len), std::pair(64, -1));
    EXPECT_TRUE(EventSignature().holds(made));

    ASSERT_TRUE(platform::secrets::set("KeyChannelKey", sim::kDeviceAuthKeyHex));
    EXPECT_EQ(initDev("so", "user"), SAR_FAIL);
    EXPECT_EQ(pad.device_key(), made);
}

TEST(Pad, OpeningLeavesOtherDrivesAloneAndKeepsItsTime) {
    const sim::ScsiPort system_disk("disk", {.vendor = "ATA", .admits = [](const platform::Peer&) { return false; }});
    void* handle = nullptr;
    EXPECT_EQ(openDev(&handle, 1), SAR_FAIL);

    sim::SigningPad pad({"--cd-rom"});
    EXPECT_EQ(openDev(&handle, 0), SAR_FAIL);
    EXPECT_THAT(pad.take_commands(), IsEmpty());
    const OpenPad open;
}

TEST(PadPen, EachReportIsOneMessage) {
    sim::SigningPad pad;
    const OpenPad open;
    support::MessageRecorder window;
    PenDeviceInfo info{};
    int32_t message = 0;
    ASSERT_EQ(Signature(), SAR_OK);
    ASSERT_EQ(Kave_Init(&info, &message, window.handle()), 1);
    EXPECT_THAT(info, FieldsAre(0x200E, 0x7638, 6143, 3071, 1023, 0));
    EXPECT_EQ(message, 1124);

    PadPenReport report{};
    pad.control("report 1303");
    pad.press("clear");
    EXPECT_THAT(window.wait_for(1), ElementsAre(platform::Message{1124}));
    Kave_Packets_Get(&report);
    EXPECT_EQ(to_bytes(report.bytes), hex("00 13 03 00 00 00 00 00 00 00"));

    pad.write({{6143, 300, 1023}});
    ASSERT_EQ(window.wait_for(2).size(), 2u);
    Kave_Packets_Get(&report);
    EXPECT_EQ(std::tuple(report.is_button(), report.x(), report.y(), report.pressure()),
              std::tuple(false, 6143, 300, 1023));

    EXPECT_EQ(start_pen(window.handle()), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(window.received().back().lParam), "读消息失败");

    pad.take_commands();
    const int32_t cancel = kPadEndCancel;
    EXPECT_EQ(CloseSignature(&cancel), SAR_OK);
    EXPECT_EQ(pad.take_commands().at(0).cdb, "EF0180CC000100000000");
    EXPECT_EQ(Kave_Close(), 1);
    EXPECT_EQ(Kave_Close(), 0);
}

TEST(PadPen, ClosesWhileAMessageWaitsForItsWindow) {
    sim::SigningPad pad;
    std::atomic<int> queued = 0;
    std::function<void()> waiting;
    const platform::MessageWindow window({}, [&](std::function<void()> task) {
        waiting = std::move(task);
        ++queued;
    });
    ASSERT_EQ(start_pen(window.handle()), 1);
    pad.control("report 120000000000000000");
    pad.control("report 120000000000000000");
    ASSERT_TRUE(support::wait_until([&] { return queued > 0; }));

    EXPECT_EQ(Kave_Close(), 1);
    waiting();
    EXPECT_EQ(queued, 1);
}

TEST(PadPen, UnpluggingEndsTheReader) {
    sim::SigningPad pad;
    support::MessageRecorder window;
    ASSERT_EQ(start_pen(window.handle()), 1);
    pad.unplug();
    EXPECT_EQ(start_pen(window.handle()), 0);

    pad.plug_in();
    EXPECT_TRUE(support::wait_until([&] { return start_pen(window.handle()) == 1; }));
    EXPECT_EQ(Kave_Close(), 1);
}

TEST(PadSensor, NeedsItsLibraryAndItsPassword) {
    ASSERT_TRUE(platform::secrets::set("SensorPassword", "0A0B0C0D"));
    EXPECT_EQ(openFPDevice(), 0);

    const platform::Path folder = platform::make_private_folder(support::home() / "program");
    std::filesystem::copy_file(support::built_program_folder() / "libPadKeyLib.so", folder / "libPadKeyLib.so");
    std::filesystem::copy_file(support::sim_folder() / "libKaveAPIEx.so", folder / "libKaveAPIEx.so");
    const auto library = platform::Library::at(folder / "libPadKeyLib.so");
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(library.function<decltype(openFPDevice)>("openFPDevice")(), 1);
        EXPECT_EQ(library.function<decltype(closeFPDevice)>("closeFPDevice")(), 1);
    }
}
