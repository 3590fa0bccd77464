/*
 * Checks child processes and sockets by how they end: with output and a status, by a deadline, a
 * waker or a close, or along with the owning object.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include <csignal>

#include "platform/folders.h"
#include "platform/socket.h"
#include "support/programs.h"

using namespace platform;
using namespace std::chrono_literals;
using support::kPatience;

TEST(Process, ArgumentsArriveUntouchedAndTheStatusComesBack) {
    // The "-" becomes the shell's $0, so "$@" holds just the two arguments after it, and cat
    // passes on the input.
    const auto finished = support::run({"sh", "-c", R"(printf '%s|' "$@"; cat; exit 3)", "-", "a b", "$(x)\""}, "in");
    EXPECT_EQ(finished.output, "a b|$(x)\"|in");
    EXPECT_EQ(finished.status, 3);
    EXPECT_FALSE(Process::start({{"/no/such/program"}}));
}

TEST(Process, DoesNotOutliveItsOwner) {
    auto process = Process::start({{"sleep", "1000"}});
    const pid_t pid = process.value().pid();
    EXPECT_EQ(process->wait(1ms), std::nullopt);
    process.reset();
    // A killed child that nobody waited for would still be found here, so it must have been reaped
    // too.
    EXPECT_NE(kill(pid, 0), 0);
}

TEST(Socket, AReadEndsByDataDeadlineWakerOrClose) {
    const Descriptor listener = listen_on_loopback(0);
    Descriptor client = connect_tcp("localhost", local_port(listener), kPatience);
    const Descriptor server = accept_connection(listener, kPatience);
    ASSERT_EQ(write_all(client.get(), "abc"), IoResult::kDone);

    Bytes got;
    Waker waker;
    EXPECT_EQ(read_exactly(server.get(), got, 2, kPatience), IoResult::kDone);
    // 4 << 30 is 2^32, which would become 0 in 32 bits and succeed at once. The "c" that arrived
    // before the deadline is kept.
    EXPECT_EQ(read_exactly(server.get(), got, size_t{4} << 30, 1ms), IoResult::kTimedOut);
    EXPECT_EQ(to_text(got), "abc");
    waker.raise();
    EXPECT_EQ(read_some(server.get(), got, 1, kPatience, &waker), IoResult::kWoken);
    client = {};
    EXPECT_EQ(read_some(server.get(), got, 1, kPatience), IoResult::kClosed);
}

TEST(Socket, OnlyAStaleUnixSocketIsReplaced) {
    const Path path = runtime_folder() / "s";
    Descriptor listener = listen_unix(path);
    EXPECT_FALSE(listen_unix(path));
    // Closing leaves the socket's file behind. It has to happen first, as an assignment evaluates
    // listen_unix before it drops the old listener.
    listener = {};
    listener = listen_unix(path);
    EXPECT_TRUE(peer_is_this_user(connect_unix(path)));
}
