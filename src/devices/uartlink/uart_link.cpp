// A serial port over termios. Its device file comes from platform::serial_port_path.

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "UartLink.h"
#include "devices/serial.h"
#include "platform/descriptor.h"
#include "platform/named_lock.h"
#include "transport/transfer.h"

namespace {

using namespace platform;
using transport::fail;
using transport::Stopwatch;
using namespace std::chrono_literals;

constexpr int kHighestPort = 255;
constexpr const char* kReadLock = "MUTEX_READ_SP";
constexpr const char* kWriteLock = "MUTEX_WRITE_SP";
constexpr const char* kExchangeLock = "MUTEX_WRITE_READ_SP";

struct Speed {
    int baud;
    speed_t code;
};
constexpr Speed kSpeeds[] = {
    {110, B110},       {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},
    {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

/// Takes a named lock for a scope. One that its last owner left behind counts as a failure, as what it guarded may be
/// half done; it is released all the same.
class Held {
public:
    explicit Held(const char* name) : m_guard(NamedLock(name)) {
        if (m_guard.result() == NamedLock::Result::kTakenFromDeadOwner)
            errno = kSerialLockAbandoned;
        else if (!m_guard)
            errno = ENOLCK;
    }
    explicit operator bool() const { return m_guard.result() == NamedLock::Result::kTaken; }

private:
    NamedLock::Guard m_guard;
};

/// One byte, unless the deadline passes or the line is gone. A line that has hung up (an adapter unplugged, the far
/// end of a pseudo-terminal closed) stays readable and gives no byte: that ends the read with errno kSerialHungUp.
/// Any other error of the read ends it too, with its own errno, as it would not pass either.
IoResult read_byte(int fd, uint8_t& byte, Deadline deadline, const Waker* waker = nullptr) {
    for (;;) {
        if (const IoResult waited = wait_readable(fd, deadline, waker); waited != IoResult::kDone)
            return waited;
        const ssize_t got = read(fd, &byte, 1);
        if (got == 1)
            return IoResult::kDone;
        if (got == 0)
            errno = kSerialHungUp;
        if (got == 0 || (errno != EAGAIN && errno != EINTR))
            return IoResult::kClosed;
        if (deadline.passed())
            return IoResult::kTimedOut;
    }
}

/// The one port of this library.
class Port {
public:
    ~Port() { close(); }

    int fd() const { return m_fd.get(); }
    bool is_open() const { return static_cast<bool>(m_fd); }

    bool open(int number, int baud, int stop_bits) {
        close();
        const Speed* speed = std::ranges::find(kSpeeds, baud, &Speed::baud);
        // One and a half stop bits exist only for five data bits.
        if (speed == std::end(kSpeeds) || (stop_bits != 0 && stop_bits != 2))
            return fail(EINVAL);
        const std::string path = serial_port_path(number);
        Descriptor port(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
        termios settings{};
        if (!port || tcgetattr(port.get(), &settings) != 0)
            return false;
        cfmakeraw(&settings);
        settings.c_cflag |= CLOCAL | CREAD;
        settings.c_cflag = (settings.c_cflag & ~CSTOPB) | (stop_bits == 2 ? CSTOPB : 0);
        if (cfsetspeed(&settings, speed->code) != 0 || tcsetattr(port.get(), TCSANOW, &settings) != 0)
            return false;
        m_fd = std::move(port);
        return true;
    }

    void close() {
        end_reader();
        m_fd = Descriptor();
    }

    void clear_input() const { tcflush(m_fd.get(), TCIFLUSH); }

    /// A reader that ended by itself, when the line hung up, no longer runs.
    bool reader_runs() const { return m_reader.joinable() && !m_control->ended; }

    /// False, with errno set, when the system has no thread to give.
    bool begin_reader(SerialByteCallback callback) {
        end_reader();
        clear_input();
        auto control = std::make_shared<ReaderControl>();
        if (control->stop.fd() < 0)
            return false;
        try {
            // Each reader has a stop of its own, and looks at it before each byte: one that was told to stop from
            // within its callback goes on alone until the callback returns, and must not touch the port after that.
            m_reader = std::thread([port = fd(), control, callback] {
                uint8_t byte = 0;
                while (!control->stop.raised()) {
                    const IoResult got = read_byte(port, byte, Deadline::never(), &control->stop);
                    if (got == IoResult::kClosed || (got == IoResult::kDone && !control->enter_callback()))
                        break;
                    if (got == IoResult::kDone) {
                        callback(byte);
                        control->leave_callback();
                    }
                }
                const std::scoped_lock lock(control->mutex);
                control->ended = true;
                control->ended_now.notify_all();
            });
        } catch (const std::system_error& error) {
            errno = error.code().value();
            return false;
        }
        m_control = std::move(control);
        return true;
    }

    /// The reader ends as soon as it is woken, or as soon as the callback that it is running returns. Asked from
    /// that callback, or still in its callback after `patience` (none: wait as long as it takes), it is let go to end
    /// by itself: it looks at its stop before it touches the port again or calls its callback. A reader outside its
    /// callback is always waited for, as it may be about to read the port, which closes once this returns.
    void end_reader(std::optional<std::chrono::milliseconds> patience = std::nullopt) {
        if (!m_reader.joinable())
            return;
        ReaderControl& control = *m_control;
        {
            const std::scoped_lock lock(control.mutex);
            control.stopping = true;
        }
        control.stop.raise();
        bool ended = m_reader.get_id() != std::this_thread::get_id();
        if (ended) {
            std::unique_lock lock(control.mutex);
            const auto done = [&] { return control.ended.load(); };
            if (!patience)
                control.ended_now.wait(lock, done);
            else if (!control.ended_now.wait_for(lock, *patience, done))
                control.ended_now.wait(lock, [&] { return done() || control.in_callback; });
            ended = done();
        }
        if (ended)
            m_reader.join();
        else
            m_reader.detach();
    }

private:
    struct ReaderControl {
        /// False once the reader is being ended: the byte just read is then not delivered.
        bool enter_callback() {
            const std::scoped_lock lock(mutex);
            in_callback = !stopping;
            return in_callback;
        }
        void leave_callback() {
            const std::scoped_lock lock(mutex);
            in_callback = false;
        }

        Waker stop;
        std::atomic<bool> ended = false;
        std::mutex mutex;
        std::condition_variable ended_now;
        bool stopping = false;     // under mutex
        bool in_callback = false;  // under mutex
    };

    Descriptor m_fd;
    std::thread m_reader;
    std::shared_ptr<ReaderControl> m_control;
};

std::mutex g_mutex;  // guards opening and closing, and the reader's start and end, within this process
Port g_port;

int32_t write_bytes(const uint8_t* data, int32_t length, int32_t timeout) {
    if (!g_port.is_open())
        return fail(kSerialNotOpen);
    if (!data || length < 0)
        return fail(EINVAL);
    const Held lock(kWriteLock);
    if (!lock)
        return 0;
    const Stopwatch watch;
    int32_t written = 0;
    while (written < length) {
        const IoResult ready = wait_writable(g_port.fd(), watch.left_of(timeout));
        if (ready == IoResult::kTimedOut)
            return fail(kSerialWriteTimeout);
        const ssize_t put = ready == IoResult::kDone ? write(g_port.fd(), data + written, length - written) : -1;
        if (put > 0)
            written += static_cast<int32_t>(put);
        else if (put < 0 && errno != EAGAIN && errno != EINTR)
            break;
    }
    return written == length ? 1 : fail(kSerialShortWrite);
}

int32_t read_bytes(SerialByteCallback callback, int64_t timeout) {
    if (!g_port.is_open())
        return fail(kSerialNotOpen);
    if (!callback)
        return fail(EINVAL);
    const Held lock(kReadLock);
    if (!lock)
        return 0;
    const Stopwatch watch;
    for (;;) {
        if (watch.elapsed() >= timeout)
            return fail(kSerialReadTimeout);
        uint8_t byte = 0;
        const IoResult got = read_byte(g_port.fd(), byte, watch.left_of(timeout));
        if (got == IoResult::kTimedOut)
            return fail(kSerialReadTimeout);
        if (got != IoResult::kDone)
            return 0;  // errno tells why the line is gone
        if (callback(byte) != 0)
            return 1;
    }
}

}  // namespace

int32_t SP_Open(int32_t port, int32_t baudRate, int32_t stopBits) {
    const std::scoped_lock lock(g_mutex);
    g_port.close();
    if (port > kHighestPort)
        return fail(kSerialPortTooHigh);
    return g_port.open(port, baudRate, stopBits) ? 1 : 0;
}

int32_t SP_Close() {
    const std::scoped_lock lock(g_mutex);
    g_port.close();
    return 1;
}

int32_t SP_ClearReadBuffer() {
    if (!g_port.is_open())
        return fail(kSerialNotOpen);
    g_port.clear_input();
    return 1;
}

int32_t SP_Write(const uint8_t* data, int32_t length, int32_t timeoutMs) {
    return write_bytes(data, length, timeoutMs);
}

int32_t SP_Read(SerialByteCallback callback, int32_t timeoutMs) {
    return read_bytes(callback, timeoutMs);
}

int32_t SP_Write_Read(SerialByteCallback callback, const uint8_t* data, int32_t length, int32_t timeoutMs) {
    if (!g_port.is_open())
        return fail(kSerialNotOpen);
    const Held lock(kExchangeLock);
    if (!lock)
        return 0;
    const Stopwatch watch;
    g_port.clear_input();
    const bool written = write_bytes(data, length, timeoutMs) == 1;
    const int64_t left = timeoutMs - watch.elapsed();
    if (left <= 0)
        return fail(kSerialReadTimeout);
    // An answer to a message that was not sent whole would be somebody else's.
    return written ? read_bytes(callback, left) : 0;
}

int32_t SP_BeginRead(SerialByteCallback callback) {
    if (!g_port.is_open())
        return fail(kSerialNotOpen);
    if (!callback)
        return fail(EINVAL);
    const std::scoped_lock lock(g_mutex);
    const Held exchange(kExchangeLock);
    if (!exchange)
        return 0;
    return g_port.reader_runs() || g_port.begin_reader(callback) ? 1 : 0;
}

int32_t SP_EndRead(int32_t timeoutMs) {
    const std::scoped_lock lock(g_mutex);
    const Held exchange(kExchangeLock);
    if (!exchange)
        return 0;
    // A negative time-out waits as long as the reader's callback takes.
    g_port.end_reader(timeoutMs < 0 ? std::nullopt : std::optional(std::chrono::milliseconds(timeoutMs)));
    return 1;
}
