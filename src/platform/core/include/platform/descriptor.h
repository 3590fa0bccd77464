#pragma once

#include <chrono>
#include <utility>

#include "platform/bytes.h"

namespace platform {

/// Owns one file descriptor.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor& operator=(Descriptor other) noexcept {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    ~Descriptor();

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

/// The moment at which a wait gives up. Made from a duration, which counts from now.
class Deadline {
public:
    template <typename Rep, typename Period>
    Deadline(std::chrono::duration<Rep, Period> from_now) : m_end(std::chrono::steady_clock::now() + from_now) {}
    static Deadline never() { return {}; }

    bool passed() const { return std::chrono::steady_clock::now() >= m_end; }
    /// The time left as poll(2) takes it: -1 for never.
    int poll_timeout() const;

private:
    Deadline() = default;
    std::chrono::steady_clock::time_point m_end = std::chrono::steady_clock::time_point::max();
};

/// Lets one thread end another's wait on a descriptor. It stays raised until it is cleared.
class Waker {
public:
    Waker();
    void raise();
    void clear();
    bool raised() const;
    int fd() const { return m_event.get(); }

private:
    Descriptor m_event;
};

enum class IoResult { kDone, kClosed, kTimedOut, kWoken };

IoResult wait_readable(int fd, Deadline deadline, const Waker* waker = nullptr);
IoResult wait_writable(int fd, Deadline deadline, const Waker* waker = nullptr);

/// Appends what has arrived, at least one byte and at most `limit`.
IoResult read_some(int fd, Bytes& into, size_t limit, Deadline deadline, const Waker* waker = nullptr);

/// Appends exactly `count` bytes. Memory grows with what arrives, not with what a peer has announced.
IoResult read_exactly(int fd, Bytes& into, size_t count, Deadline deadline, const Waker* waker = nullptr);

/// Writes everything to a file, device or socket. A closed socket raises no signal.
IoResult write_all(int fd, ByteView bytes, Deadline deadline = Deadline::never());

}  // namespace platform
