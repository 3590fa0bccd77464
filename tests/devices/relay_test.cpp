#include <sys/stat.h>

#include <csignal>
#include <future>

#include "pad_calls.h"
#include "platform/key_tree.h"
#include "relay_desk.h"
#include "support/files.h"
#include "support/home.h"

using namespace keycore;
using namespace platform;
using support::hex;
using support::kPatience;

namespace {

std::string service_program() {
    return support::built_program_folder() / "PadService";
}

struct Service : support::Child {
    Service() : Child({service_program()}) { wait_for_line("Service started"); }
};

/// Plays the library: sends the bytes as they are, and gives all that comes back.
Bytes ask_service(ByteView request) {
    const Path draft = relay_folder() / "draft";
    const Descriptor listener = listen_unix(draft);
    std::filesystem::rename(draft, relay_folder() / "VemoSignpadServerCommPipe");
    const Descriptor pipe = accept_connection(listener, kPatience);
    write_all(pipe.get(), request);
    Bytes reply;
    read_exactly(pipe.get(), reply, 3072, kPatience);
    return reply;
}

/// Plays the service for one exchange.
void answer_library(ByteView reply) {
    Descriptor pipe;
    ASSERT_TRUE(support::wait_until([&] {
        for (const std::string& name : support::names_in(relay_folder()))
            if (name.starts_with(kPadPipeName) && (pipe = connect_unix(relay_folder() / name)))
                return remove_file(relay_folder() / name);
        return false;
    }));
    ASSERT_TRUE(read_message(pipe, PipeRelayMessage::kMaxData, kPatience));
    write_all(pipe.get(), reply);
}

}  // namespace

TEST(Relay, CarriesKeyCommandsWhenThePadMayNotBeOpened) {
    sim::SigningPad pad({"--service-only"});
    void* handle = nullptr;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(openDev(&handle, 2), SAR_FAIL) << "no service yet";
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_TRUE(waited >= std::chrono::milliseconds(1900) && waited < std::chrono::milliseconds(4500))
        << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() << " ms";

    Service service;
    for (int round = 0; round < 2; ++round) {
        {
            const OpenPad open;
            ASSERT_EQ(login(kPadUserPin, sim::kPadUserPin), SAR_OK);
            EXPECT_TRUE(EventSignature().holds(pad.device_key()));
            EXPECT_EQ(SetSN(Bytes(2552).data(), 2552), SAR_INDATALENERR) << "it reaches the pad";
            EXPECT_EQ(SetSN(Bytes(2553).data(), 2553), kTransportFailure);
            pad.unplug();
            EXPECT_EQ(Signature(), kTransportFailure);
        }
        pad.plug_in();
    }
    EXPECT_THAT(support::names_in(relay_folder()), testing::IsEmpty());

    service.process().send_signal(SIGTERM);
    EXPECT_EQ(service.wait(), 0);
    EXPECT_EQ(service.output(), "Service started\nService stopped\n");
}

TEST(Relay, TheServiceAnswersEachRequestAndTrustsNone) {
    sim::SigningPad pad({"--label", "AB"});
    const Service service;
    const struct {
        const char* name;
        std::string request;
        std::string reply;
    } cases[] = {
        {"unknown code", "C7000000 00000000 00000000 00000000", "C7000000 00000000 00000000 00000000"},
        {"list", "C1000000 00000000 00000000 00000000",
         "A1000000 00000000 01000000 21000000 4142" + to_hex(Bytes(30)) + "53"},
        {"any number opens the first device", "C2000000 03000000 00000000 00000000",
         "A2000000 01000000 01000000 00000000"},
        {"a status alone", "C3000000 01000000 00000000 08000000 80C60000 00000000",
         "A3000000 01000000 01000000 02000000 0000"},
        {"Lc beyond the data", "C3000000 01000000 00000000 09000000 80020000 00080000 41",
         "A3000000 01000000 00000000 00000000"},
        {"half a header", "C3000000 01000000 00000000 04000000 80C60000", "A3000000 01000000 00000000 00000000"},
        {"more than a request may hold", "C3000000 01000000 00000000 010A0000", ""},
        {"a forged handle", "C3000000 04000000 00000000 08000000 80C60000 00000000",
         "A3000000 04000000 00000000 00000000"},
        {"closing a forged handle", "C4000000 02000000 00000000 00000000", "A4000000 02000000 00000000 00000000"},
        {"closing", "C4000000 01000000 00000000 00000000", "A4000000 01000000 01000000 00000000"},
        {"closing again", "C4000000 01000000 00000000 00000000", "A4000000 01000000 00000000 00000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(to_hex(ask_service(hex(c.request))), to_hex(hex(c.reply))) << c.name;
}

TEST(Relay, AHandleIsGoodForOneUserOnly) {
    const sim::SigningPad pad;
    padservice::RelayDesk desk;
    const Peer owner{getpid(), 1000, 1000};
    const Peer stranger{getpid(), 1001, 1000};
    const uint32_t handle = desk.DealClientCmd(owner, {kRelayConnect}).handle;
    const PipeRelayMessage exchange{kRelayExchange, handle, false, hex("80C60000 00000000")};

    EXPECT_FALSE(desk.DealClientCmd(stranger, exchange).ok);
    EXPECT_FALSE(desk.DealClientCmd(stranger, {kRelayDisconnect, handle}).ok);
    EXPECT_TRUE(desk.DealClientCmd(owner, exchange).ok);
}

TEST(Relay, TheLibraryChecksWhatTheServiceSays) {
    const sim::SigningPad pad({"--service-only"});
    const char* const bad_replies[] = {
        "A3000000 09000000 01000000 01000000 00",    // half a status
        "A3000000 09000000 00000000 02000000 0000",  // not ok
        "A2000000 09000000 01000000 02000000 0000",  // another code
        "A3000000 09000000 01000000 03000000 0000",  // breaks off
    };
    const auto service = std::async(std::launch::async, [&] {
        answer_library(hex("A2000000 09000000 01000000 00000000"));
        answer_library(hex("A3000000 09000000 01000000 02000000 2E00"));
        for (const char* reply : bad_replies)
            answer_library(hex(reply));
        answer_library(hex("A4000000 09000000 01000000 00000000"));
    });
    const OpenPad open;
    for (const char* reply : bad_replies)
        EXPECT_EQ(KAVE_Clear(), kTransportFailure) << reply;
}

TEST(PadService, RefusesAFolderThatEverybodyMayWriteIn) {
    const sim::SigningPad pad;
    chmod(relay_folder().c_str(), ACCESSPERMS);
    EXPECT_EQ(support::run({service_program()}).status, 1);
}

TEST(PadService, InstallsAndRemovesItself) {
    const Path calls = support::home() / "systemctl.calls";
    chmod(support::write_file("systemctl", "#!/bin/sh\necho $2 $3 >> \"$0.calls\"\n").c_str(), S_IRWXU);
    const auto run = [](const char* option, const std::string& path) {
        return support::run({"env", "PATH=" + path, service_program(), option});
    };
    const char* key = R"(software\classes\AppID\{18F29FF3-9879-4AA4-ACF9-B61A59126373})";

    EXPECT_EQ(run("/service", support::home()).status, 0);
    EXPECT_EQ(key_tree::get_text(key, "LocalService"), "PadService");
    EXPECT_EQ(run("-UnregServer", support::home()).status, 0);
    EXPECT_FALSE(key_tree::exists(key));
    EXPECT_EQ(support::read_log(calls),
              "enable VemoSignpadSvr.service\nis-enabled VemoSignpadSvr.service\n"
              "stop VemoSignpadSvr.service\ndisable VemoSignpadSvr.service\n");

    EXPECT_EQ(run("-Service", "/nowhere").errors, "VemoSignpadSvr: Couldn't open service manager\n");
}
