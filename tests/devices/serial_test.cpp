/*
 * Exercises the SP_ serial functions against a simulated device that answers PING with PONG, and
 * checks their results, errno and the bytes handed to callbacks. The callbacks get nothing but the
 * byte, so they share what they see through g_bytes, guarded by g_mutex because the background
 * reader calls them on its own thread. The fixture empties that buffer before a test and closes
 * the port after it. Several tests judge whether a reader has ended by counting the threads of the
 * process, so no unrelated thread may start or end meanwhile.
 */
#include <gmock/gmock.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "UartLink.h"
#include "sim/serial_device.h"
#include "support/wait.h"

namespace {

constexpr int kPort = 7;
constexpr int kBaud = 115200;
const std::string kPing = "PING\n";

/// What the byte callbacks have seen, for whole-message reads and for the background reader.
std::mutex g_mutex;
std::string g_bytes;

// Moves the bytes out and empties the buffer under one lock, so no byte is lost or reported twice.
// Callers that poll must therefore add up the results.
std::string taken() {
    const std::scoped_lock lock(g_mutex);
    return std::exchange(g_bytes, {});
}

// A non-zero result says that the message is complete: for "PONG\n" it returns 0 four times, then
// 1 at the line end.
int32_t until_line_end(int32_t byte) {
    const std::scoped_lock lock(g_mutex);
    g_bytes += static_cast<char>(byte);
    return byte == '\n';
}

// Records the byte but drops the verdict, so even a line end leaves the read waiting until its
// time-out.
int32_t never_complete(int32_t byte) {
    until_line_end(byte);
    return 0;
}

// The pointer is valid only while the string lives unchanged. The length travels separately: the 5
// in the calls below is the size of "PING\n".
const uint8_t* bytes_of(const std::string& text) {
    return reinterpret_cast<const uint8_t*>(text.data());
}

/// The bytes of address space that this process uses.
rlim_t address_space() {
    // The first number in statm is the total size in pages, so 1000 pages of 4096 bytes give
    // 4096000.
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

/// The threads of this process.
size_t thread_count() {
    // The folder has one entry per thread. Counting uses the iterator up, so each call makes a new
    // one.
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<size_t>(std::distance(begin(tasks), end(tasks)));
}

// The device exists before the constructor's body runs, and the destructor's body closes the port
// before the device is destroyed.
class SerialPort : public testing::Test {
protected:
    SerialPort() { taken(); }
    ~SerialPort() override { SP_Close(); }

    sim::SerialDevice m_device{kPort};
};

TEST_F(SerialPort, AnExchangeGetsItsAnswerByteByByte) {
    ASSERT_EQ(SP_Open(kPort, kBaud, 0), 1);
    ASSERT_EQ(SP_Write_Read(until_line_end, bytes_of(kPing), 5, 5000), 1);
    EXPECT_EQ(taken(), "PONG\n");
    EXPECT_EQ(to_text(m_device.received()), kPing);

    // The same exchange in two calls: the answer that arrives between them must be kept for
    // SP_Read.
    ASSERT_EQ(SP_Write(bytes_of(kPing), 5, 5000), 1);
    ASSERT_EQ(SP_Read(until_line_end, 5000), 1);
    EXPECT_EQ(taken(), "PONG\n");
}

TEST_F(SerialPort, BytesWithoutACompleteMessageAreATimeOut) {
    ASSERT_EQ(SP_Open(kPort, kBaud, 2), 1);
    m_device.keep_quiet(true);
    // Cleared before the call, so that an error left by an earlier one cannot satisfy the check.
    errno = 0;
    EXPECT_EQ(SP_Write_Read(until_line_end, bytes_of(kPing), 5, 50), 0);
    EXPECT_EQ(errno, kSerialReadTimeout);

    m_device.keep_quiet(false);
    ASSERT_EQ(SP_Write(bytes_of(kPing), 5, 5000), 1);
    errno = 0;
    EXPECT_EQ(SP_Read(never_complete, 200), 0);
    EXPECT_EQ(errno, kSerialReadTimeout);
    EXPECT_EQ(taken(), "PONG\n") << "the bytes came, but the callback never had its message";
}

TEST_F(SerialPort, AHangUpEndsAnExchangeAndEveryReadAfterIt) {
    // In milliseconds, like the time-outs of the calls. The error code tells a hang-up from a wait
    // that ran out.
    const int patience = static_cast<int>(std::chrono::milliseconds(support::kPatience).count());
    ASSERT_EQ(SP_Open(kPort, kBaud, 0), 1);
    m_device.hang_up_when_asked();
    errno = 0;
    EXPECT_EQ(SP_Write_Read(until_line_end, bytes_of(kPing), 5, patience), 0);
    EXPECT_EQ(errno, kSerialHungUp) << "not a time-out";
    EXPECT_EQ(to_text(m_device.received()), kPing);
    m_device.hang_up();

    errno = 0;
    EXPECT_EQ(SP_Read(until_line_end, patience), 0);
    EXPECT_EQ(errno, kSerialHungUp);
    errno = 0;
    EXPECT_EQ(SP_Write(bytes_of(kPing), 5, patience), 0);
    EXPECT_EQ(errno, kSerialShortWrite);
    // Counted after the hang-up, so each reader adds one thread and must bring the count back by
    // ending. The second round starts a reader with no SP_EndRead after the first.
    const size_t threads = thread_count();
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(SP_BeginRead(until_line_end), 1);
        EXPECT_TRUE(support::wait_until([&] { return thread_count() == threads; })) << "the reader ends by itself";
    }
    EXPECT_EQ(SP_EndRead(1000), 1);
    EXPECT_EQ(taken(), "");
}

TEST_F(SerialPort, AHangUpEndsTheBackgroundReader) {
    ASSERT_EQ(SP_Open(kPort, kBaud, 0), 1);
    // Counts the device's thread but not yet the reader. With 2 threads here, the reader makes 3,
    // and the hang-up leaves 1.
    const size_t threads = thread_count();
    ASSERT_EQ(SP_BeginRead(until_line_end), 1);
    ASSERT_EQ(SP_Write(bytes_of(kPing), 5, 5000), 1);
    std::string seen;
    EXPECT_TRUE(support::wait_until([&] { return (seen += taken()) == "PONG\n"; })) << seen;

    m_device.hang_up();
    EXPECT_TRUE(support::wait_until([&] { return thread_count() == threads - 1; }))
        << "the device's thread and the reader have ended";
    EXPECT_EQ(SP_EndRead(1000), 1);
}

TEST_F(SerialPort, RefusesWhatItCannotOpen) {
    // Port 8 has no device, because the fixture simulates only port 7.
    const struct {
        int port, baud, stop_bits, error;
    } cases[] = {
        {256, kBaud, 0, kSerialPortTooHigh},
        {kPort, 12345, 0, EINVAL},
        {kPort, kBaud, 1, EINVAL},  // one and a half stop bits need five data bits
        {kPort + 1, kBaud, 0, ENOENT},
    };
    for (const auto& c : cases) {
        // Opened again for each case, because a refused SP_Open also closes the port that was
        // open, as the write below shows.
        ASSERT_EQ(SP_Open(kPort, kBaud, 0), 1);
        errno = 0;
        EXPECT_EQ(SP_Open(c.port, c.baud, c.stop_bits), 0) << c.port;
        EXPECT_EQ(errno, c.error) << c.port;
        errno = 0;
        EXPECT_EQ(SP_Write(bytes_of(kPing), 5, 100), 0) << "the port that was open is closed";
        EXPECT_EQ(errno, kSerialNotOpen);
    }
    EXPECT_EQ(SP_Close(), 1);
}

TEST_F(SerialPort, TheBackgroundReaderDeliversUntilItIsEnded) {
    EXPECT_EQ(SP_BeginRead(until_line_end), 0);
    EXPECT_EQ(errno, kSerialNotOpen);
    ASSERT_EQ(SP_Open(kPort, kBaud, 0), 1);
    EXPECT_EQ(SP_EndRead(100), 1) << "none runs";

    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(SP_BeginRead(until_line_end), 1);
        // A second start succeeds without adding to the first: a single SP_EndRead per round is
        // enough for SP_Read to get the whole answer at the end.
        ASSERT_EQ(SP_BeginRead(until_line_end), 1) << "one reader runs";
        ASSERT_EQ(SP_Write(bytes_of(kPing), 5, 5000), 1);
        std::string seen;
        EXPECT_TRUE(support::wait_until([&] { return (seen += taken()) == "PONG\n"; })) << seen;
        EXPECT_EQ(SP_EndRead(1000), 1);
    }

    ASSERT_EQ(SP_Write(bytes_of(kPing), 5, 5000), 1);
    ASSERT_EQ(SP_Read(until_line_end, 5000), 1) << "with the reader gone, the answer waits for SP_Read";
    EXPECT_EQ(taken(), "PONG\n");
}

/// A callback held until the test lets it go.
struct Held {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false, let_go = false;
};
// Neither flag is ever set back, so another test that uses this callback has to reset both first.
Held g_held;

// Records the byte before it blocks, so the test can see it. Waiting releases the mutex, which
// lets the test and its keeper thread change the flags.
int32_t held_at_first_byte(int32_t byte) {
    until_line_end(byte);
    std::unique_lock lock(g_held.mutex);
    g_held.entered = true;
    g_held.changed.notify_all();
    g_held.changed.wait(lock, [] { return g_held.let_go; });
    return 0;
}

TEST_F(SerialPort, EndingTheBackgroundReaderWaitsNoLongerThanItsTimeOut) {
    ASSERT_EQ(SP_Open(kPort, kBaud, 0), 1);
    const size_t threads = thread_count();
    ASSERT_EQ(SP_BeginRead(held_at_first_byte), 1);
    ASSERT_EQ(SP_Write(bytes_of(kPing), 5, 5000), 1);
    {
        std::unique_lock lock(g_held.mutex);
        g_held.changed.wait(lock, [] { return g_held.entered; });
    }
    // Should the call wait for the callback, this thread lets it go after ten seconds and the call returns too late.
    std::atomic<bool> returned = false, let_go_late = false;
    // Lets the callback go in either case, as soon as SP_EndRead has returned or after ten
    // seconds, so the test cannot hang on a blocked reader.
    std::thread keeper([&] {
        std::unique_lock lock(g_held.mutex);
        if (!g_held.changed.wait_for(lock, std::chrono::seconds(10), [&] { return returned.load(); }))
            let_go_late = true;
        g_held.let_go = true;
        g_held.changed.notify_all();
    });
    EXPECT_EQ(SP_EndRead(50), 1);
    {
        // The flag changes under the mutex, so the keeper cannot miss the notification between
        // testing it and going to sleep.
        const std::scoped_lock lock(g_held.mutex);
        returned = true;
        g_held.changed.notify_all();
    }
    // Joined before the threads are counted, since the count to return to was taken before the
    // keeper existed.
    keeper.join();
    EXPECT_FALSE(let_go_late) << "SP_EndRead waited for the callback";
    EXPECT_TRUE(support::wait_until([&] { return thread_count() == threads; })) << "the reader ends by itself";
    EXPECT_EQ(taken(), "P") << "nothing after the end";

    // A reader started afresh delivers again.
    ASSERT_EQ(SP_BeginRead(until_line_end), 1);
    ASSERT_EQ(SP_Write(bytes_of(kPing), 5, 5000), 1);
    std::string seen;
    // Only the end is compared, so leftovers of the first answer may come first, as in
    // "ONG\nPONG\n".
    EXPECT_TRUE(support::wait_until([&] { return (seen += taken()).ends_with("PONG\n"); })) << seen;
    EXPECT_EQ(SP_EndRead(1000), 1);
}

// Starts at -1, which is neither result of SP_EndRead, and is atomic because the reader's thread
// writes it.
std::atomic<int> g_ended_from_callback{-1};

// Calls SP_EndRead on the reader's own thread, which could never finish if the call waited for
// that thread to end.
int32_t end_at_first_byte(int32_t byte) {
    until_line_end(byte);
    g_ended_from_callback = SP_EndRead(1000);
    return 0;
}

TEST_F(SerialPort, TheBackgroundReaderCanBeEndedFromItsCallback) {
    ASSERT_EQ(SP_Open(kPort, kBaud, 0), 1);
    ASSERT_EQ(SP_BeginRead(end_at_first_byte), 1);
    ASSERT_EQ(SP_Write(bytes_of(kPing), 5, 5000), 1);
    EXPECT_TRUE(support::wait_until([] { return g_ended_from_callback == 1; }));
    EXPECT_EQ(taken(), "P") << "nothing after the end";

    ASSERT_EQ(SP_BeginRead(until_line_end), 1) << "a new reader starts";
    ASSERT_EQ(SP_Write(bytes_of(kPing), 5, 5000), 1);
    std::string seen;
    EXPECT_TRUE(support::wait_until([&] { return (seen += taken()).find("PONG\n") != std::string::npos; })) << seen;
    EXPECT_EQ(SP_EndRead(1000), 1);
}

TEST_F(SerialPort, ABackgroundReaderWithoutAThreadIsAFailure) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer maps memory of its own that a limit of address space would refuse";
#endif
    ASSERT_EQ(SP_Open(kPort, kBaud, 0), 1);
    // This style runs the test program afresh for the child, which then opens its own device and
    // port. A plain fork would copy only the calling thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The limit is set in the child alone, so the other tests keep their memory. The exit code is
    // 0 only if SP_BeginRead returned 0 with EAGAIN.
    EXPECT_EXIT(
        {
            // Room for a little more memory, but not for a thread's stack.
            rlimit room{};
            getrlimit(RLIMIT_AS, &room);
            room.rlim_cur = address_space() + 1024 * 1024;
            setrlimit(RLIMIT_AS, &room);
            errno = 0;
            const int32_t started = SP_BeginRead(until_line_end);
            _exit(started == 0 && errno == EAGAIN ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
