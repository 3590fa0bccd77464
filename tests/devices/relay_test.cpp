#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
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

/// The relay folder as an installation has it: root's, with the sticky bit, open to the group plugdev. It lies where
/// other users can reach it, as the test's own folders are closed to them.
class SharedRelayFolder {
public:
    SharedRelayFolder() {
        char name[] = "/tmp/relay-XXXXXX";
        const group* plugdev = getgrnam("plugdev");
        if (!plugdev || !mkdtemp(name))
            throw std::runtime_error("no group plugdev, or no folder");
        m_folder = ScopedPath(name);
        group_id = plugdev->gr_gid;
        if (chown(name, 0, group_id) != 0 || chmod(name, S_ISVTX | S_IRWXU | S_IRWXG) != 0)
            throw std::runtime_error("cannot share the relay folder");
        m_before = relay_folder();
        setenv("VEMO_RELAY_FOLDER", name, 1);
    }
    ~SharedRelayFolder() { setenv("VEMO_RELAY_FOLDER", m_before.c_str(), 1); }

    gid_t group_id = 0;

private:
    ScopedPath m_folder;
    Path m_before;
};

/// What another user puts into the relay folder: a file, a link, or a pipe that listens, renamed into place as the
/// library does it.
struct Planting {
    enum Kind { kPipe, kFile, kLink } kind;
    std::string name;
    Path target = {};
};

constexpr size_t kMostPipes = 64;

/// Plants these as another user of the group `group`, and gives the pipes' listening sockets, which the caller then
/// holds for that user.
std::vector<Descriptor> plant_as_another_user(gid_t group, const std::vector<Planting>& plantings) {
    // All that the child needs is made before the fork: it may not allocate.
    struct Prepared {
        Planting::Kind kind;
        std::string path;
        std::string target;
        sockaddr_un draft;
    };
    std::vector<Prepared> prepared;
    for (const Planting& planting : plantings) {
        Prepared& p = prepared.emplace_back(planting.kind, relay_folder() / planting.name, planting.target.native());
        p.draft = {AF_UNIX, {}};
        const std::string draft = relay_folder() / ("draft-" + std::to_string(prepared.size()));
        draft.copy(p.draft.sun_path, sizeof p.draft.sun_path - 1);
    }
    std::vector<char> control(CMSG_SPACE(kMostPipes * sizeof(int)));
    int ends[2];
    if (std::ranges::count(plantings, Planting::kPipe, &Planting::kind) > std::ptrdiff_t{kMostPipes} ||
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        int pipes[kMostPipes];
        size_t count = 0;
        if (setgroups(1, &group) != 0 || setgid(group) != 0 || setuid(65534) != 0)
            _exit(1);
        // Each is made under a draft name and renamed into place, so that the service hears of it.
        for (const Prepared& p : prepared) {
            const char* draft = p.draft.sun_path;
            const int pipe = p.kind == Planting::kPipe ? socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
            const int file =
                p.kind == Planting::kFile ? open(draft, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644) : -1;
            if (file >= 0)
                close(file);
            const bool made =
                file >= 0 || (p.kind == Planting::kLink && symlink(p.target.c_str(), draft) == 0) ||
                (pipe >= 0 && bind(pipe, reinterpret_cast<const sockaddr*>(&p.draft), sizeof p.draft) == 0 &&
                 listen(pipe, 4) == 0);
            if (made && rename(draft, p.path.c_str()) == 0 && pipe >= 0)
                pipes[count++] = pipe;
        }
        char byte = 0;
        iovec data{&byte, 1};
        msghdr message{.msg_iov = &data,
                       .msg_iovlen = 1,
                       .msg_control = control.data(),
                       .msg_controllen = CMSG_SPACE(count * sizeof(int))};
        cmsghdr* rights = CMSG_FIRSTHDR(&message);
        rights->cmsg_level = SOL_SOCKET;
        rights->cmsg_type = SCM_RIGHTS;
        rights->cmsg_len = CMSG_LEN(count * sizeof(int));
        memcpy(CMSG_DATA(rights), pipes, count * sizeof(int));
        _exit(count > 0 && sendmsg(ends[1], &message, 0) == 1 ? 0 : 2);
    }
    close(ends[1]);
    const Descriptor from_child(ends[0]);
    char byte = 0;
    iovec data{&byte, 1};
    msghdr message{.msg_iov = &data, .msg_iovlen = 1, .msg_control = control.data(), .msg_controllen = control.size()};
    const bool received = recvmsg(from_child.get(), &message, MSG_CMSG_CLOEXEC) == 1;
    waitpid(child, nullptr, 0);
    std::vector<Descriptor> pipes;
    const cmsghdr* rights = received ? CMSG_FIRSTHDR(&message) : nullptr;
    for (size_t i = 0; rights && i < (rights->cmsg_len - CMSG_LEN(0)) / sizeof(int); ++i) {
        int pipe = -1;
        memcpy(&pipe, CMSG_DATA(rights) + i * sizeof(int), sizeof pipe);
        pipes.emplace_back(pipe);
    }
    return pipes;
}

/// Opens the pad through the relay and logs in, as its owner does, and tells how long the opening took.
std::chrono::milliseconds owner_opens_the_pad(int32_t patience_seconds) {
    void* handle = nullptr;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(openDev(&handle, patience_seconds), SAR_OK);
    const auto taken = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(login(kPadUserPin, sim::kPadUserPin), SAR_OK);
    int32_t out = 0;
    closeDev(&out);
    return std::chrono::duration_cast<std::chrono::milliseconds>(taken);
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

TEST(Relay, PipesOfAnotherUserThatSpeakSlowlyOrNeverHoldUpOnlyThemselves) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can make a process of another user";
    const sim::SigningPad pad({"--service-only"});
    const SharedRelayFolder folder;
    const Service service;
    // What a hostile pipe sends once the service has called: nothing, beginnings of a request, or too much.
    const char* const beginnings[] = {nullptr, "", "C1000000", "C3000000 01000000 00000000 08000000 80C6",
                                      "C1000000 00000000 00000000 FFFFFFFF"};
    // Ten, and then more than one user may have under way at a time; each round is planted while the last one's
    // pipes may still be held.
    for (const size_t count : {10, 20}) {
        std::vector<Planting> plantings;
        for (size_t i = 0; i < count; ++i)
            plantings.push_back({Planting::kPipe, std::string(kPadPipeName) + ".hostile" + std::to_string(i)});
        const std::vector<Descriptor> pipes = plant_as_another_user(folder.group_id, plantings);
        ASSERT_EQ(pipes.size(), count);

        auto hostile = std::async(std::launch::async, [&] {
            std::vector<Descriptor> calls(count);
            for (size_t i = 0; i < count; ++i)
                if (const char* beginning = beginnings[i % std::size(beginnings)]) {
                    calls[i] = accept_connection(pipes[i], kPatience);
                    write_all(calls[i].get(), hex(beginning));
                }
            // In the end the service has hung up on every one, also on those that never took its call.
            size_t closed = 0;
            for (size_t i = 0; i < count; ++i) {
                if (!calls[i])
                    calls[i] = accept_connection(pipes[i], kPatience);
                Bytes rest;
                closed += calls[i] && read_some(calls[i].get(), rest, 1, kPatience) == IoResult::kClosed;
            }
            return closed;
        });
        // With a patience that a service held up by the hostile pipes, one at a time, would exceed.
        const auto taken = owner_opens_the_pad(5);
        EXPECT_EQ(hostile.get(), count);
        RecordProperty("owner_opened_ms_with_" + std::to_string(count) + "_hostile_pipes", int(taken.count()));
    }
    EXPECT_THAT(support::names_in(relay_folder()), testing::IsEmpty());
}

TEST(Relay, WhatAnotherUserPlantsInTheFolderDoesNotStopACaller) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can make a process of another user";
    const sim::SigningPad pad({"--service-only"});
    const SharedRelayFolder folder;
    const Service service;
    // The names that a caller would have used had they come from its process id and a count; a link to the caller's
    // socket under a pipe's name, for the service to follow; and files that are named like pipes.
    const Path decoy = relay_folder() / "decoy";
    const Descriptor callers_socket = listen_unix(decoy);
    std::vector<Planting> plantings{{Planting::kLink, std::string(kPadPipeName) + ".link", decoy}};
    for (int count = 1; count <= 40; ++count) {
        const std::string suffix = "." + std::to_string(getpid()) + "." + std::to_string(count);
        plantings.push_back({Planting::kPipe, suffix});
        plantings.push_back({Planting::kFile, std::string(kPadPipeName) + suffix});
    }
    const std::vector<Descriptor> pipes = plant_as_another_user(folder.group_id, plantings);
    ASSERT_EQ(pipes.size(), 40u);

    owner_opens_the_pad(5);
    EXPECT_FALSE(accept_connection(callers_socket, std::chrono::seconds(0))) << "the service followed the link";
    EXPECT_EQ(support::names_in(relay_folder()).size(), plantings.size() + 1) << "what was planted stays";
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
