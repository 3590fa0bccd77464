/*
 * Reads, writes and waits on file descriptors under a deadline, with an eventfd that can end a
 * wait early. The waits go through wait_for, which turns the outcome of poll into an IoResult.
 * Reads wait before each attempt, while writes try first and wait only when the descriptor takes
 * no more.
 */
#include "platform/descriptor.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace platform {
namespace {

constexpr size_t kReadChunk = 64 * 1024;

bool worth_retrying() {
    return errno == EINTR || errno == EAGAIN;
}

IoResult wait_for(int fd, short events, Deadline deadline, const Waker* waker) {
    // poll skips a negative descriptor and leaves its revents at 0, so the same array serves
    // without a waker.
    pollfd watched[] = {{fd, events, 0}, {waker ? waker->fd() : -1, POLLIN, 0}};
    // Without this test poll would skip the descriptor and the wait would run until the deadline.
    if (fd < 0)
        return IoResult::kClosed;
    for (;;) {
        const int ready = poll(watched, std::size(watched), deadline.poll_timeout());
        // The waker wins when both are ready. An error or hang-up on the descriptor also counts as
        // done, and the read or write that follows reports it.
        if (ready > 0)
            return watched[1].revents != 0 ? IoResult::kWoken : IoResult::kDone;
        if (ready == 0)
            return IoResult::kTimedOut;
        if (errno != EINTR)
            return IoResult::kClosed;
    }
}

}  // namespace

Descriptor::~Descriptor() {
    if (m_fd >= 0)
        close(m_fd);
}

int Deadline::poll_timeout() const {
    if (m_end == std::chrono::steady_clock::time_point::max())
        return -1;
    // Rounded up, so that 0.4 ms left waits 1 ms and does not time out early. A deadline in the
    // past gives 0, which makes poll look once without waiting.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_end - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<int64_t>(left.count(), 0, INT_MAX));
}

// Non-blocking, so that clear() returns at once when nothing was raised.
Waker::Waker() : m_event(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void Waker::raise() {
    eventfd_write(fd(), 1);
}

void Waker::clear() {
    eventfd_t count = 0;
    // One read sets the counter back to zero however often it was raised; until then each wait
    // with this waker ends at once.
    eventfd_read(fd(), &count);
}

bool Waker::raised() const {
    return wait_readable(fd(), std::chrono::seconds(0)) == IoResult::kDone;
}

IoResult wait_readable(int fd, Deadline deadline, const Waker* waker) {
    return wait_for(fd, POLLIN, deadline, waker);
}

IoResult wait_writable(int fd, Deadline deadline, const Waker* waker) {
    return wait_for(fd, POLLOUT, deadline, waker);
}

IoResult read_some(int fd, Bytes& into, size_t limit, Deadline deadline, const Waker* waker) {
    const size_t held = into.size();
    for (;;) {
        if (const IoResult waited = wait_readable(fd, deadline, waker); waited != IoResult::kDone)
            return waited;
        // The buffer grows by up to one chunk and is then cut to what arrived, so a failed read
        // leaves its contents as they were. The limit must be above zero, since a read of no bytes
        // looks like a closed descriptor.
        into.resize(held + std::min(limit, kReadChunk));
        const ssize_t got = read(fd, into.data() + held, into.size() - held);
        into.resize(held + static_cast<size_t>(std::max<ssize_t>(got, 0)));
        if (got > 0)
            return IoResult::kDone;
        if (got == 0 || !worth_retrying())
            return IoResult::kClosed;
    }
}

IoResult read_exactly(int fd, Bytes& into, size_t count, Deadline deadline, const Waker* waker) {
    const size_t end = into.size() + count;
    IoResult result = IoResult::kDone;
    // Bytes that arrived before a timeout or a close stay in the buffer.
    while (result == IoResult::kDone && into.size() < end)
        result = read_some(fd, into, end - into.size(), deadline, waker);
    return result;
}

IoResult write_all(int fd, ByteView bytes, Deadline deadline) {
    while (!bytes.empty()) {
        // The flags keep a closed peer from raising SIGPIPE, and a full socket from blocking past
        // the deadline.
        ssize_t written = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        // send works only on sockets; pipes and files go through write.
        if (written < 0 && errno == ENOTSOCK)
            written = write(fd, bytes.data(), bytes.size());
        if (written >= 0)
            bytes = bytes.subspan(static_cast<size_t>(written));
        else if (!worth_retrying())
            return IoResult::kClosed;
        else if (const IoResult waited = wait_writable(fd, deadline); waited != IoResult::kDone)
            return waited;
    }
    return IoResult::kDone;
}

}  // namespace platform
