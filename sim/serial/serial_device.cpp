/*
 * Plays a serial device on the master side of a pseudo-terminal whose slave side hosts open
 * through a link named COM and the number. The constructor sets up the terminal and starts one
 * thread, which runs State::serve until it is stopped or hangs up. The owner steers that thread
 * through atomic flags and a waker, and the bytes received are shared under a mutex.
 */
#include "sim/serial_device.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/descriptor.h"
#include "platform/file.h"
#include "platform/text.h"
#include "sim/device_bus.h"

namespace sim {

struct SerialDevice::State {
    platform::Descriptor master;
    /// Held open, so that the master side keeps working while no host has the port open.
    platform::Descriptor slave;
    platform::Path link;
    std::atomic<bool> quiet = false;
    std::atomic<bool> hang_up_when_asked = false;
    // Guards only the received bytes; the flags are atomic.
    mutable std::mutex mutex;
    Bytes received;
    platform::Waker stop;
    std::thread thread;

    void serve() {
        // Outlives a single read, so "PI" followed by "NG\n" still makes one PING.
        std::string line;
        Bytes got;
        while (platform::read_some(master.get(), got, 256, platform::Deadline::never(), &stop) !=
               platform::IoResult::kWoken) {
            {
                const std::scoped_lock lock(mutex);
                append(received, got);
            }
            for (const uint8_t byte : std::exchange(got, {})) {
                if (byte != '\n') {
                    // Bytes gather here until a line feed. The exchange below then takes the line
                    // and empties it in one step, so an unknown line leaves nothing behind.
                    line += static_cast<char>(byte);
                } else if (std::exchange(line, {}) != "PING") {
                    continue;
                } else if (hang_up_when_asked) {
                    // Tested before quiet, so a device that is both still hangs up. The thread
                    // ends here but stays joinable until hang_up joins it.
                    master = platform::Descriptor();
                    return;
                } else if (!quiet) {
                    for (const char c : std::string("PONG\n"))
                        platform::write_all(master.get(), Bytes{static_cast<uint8_t>(c)});
                }
            }
        }
    }
};

SerialDevice::SerialDevice(int number) : m_state(std::make_unique<State>()) {
    State& state = *m_state;
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of this process.
    state.master = platform::Descriptor(posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!state.master || grantpt(state.master.get()) != 0 || unlockpt(state.master.get()) != 0)
        throw std::runtime_error("no pseudo-terminal");
    // ptsname returns a static buffer, so the path is copied at once.
    const std::string slave_path = ptsname(state.master.get());
    state.slave = platform::Descriptor(open(slave_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    termios settings{};
    if (!state.slave || tcgetattr(state.slave.get(), &settings) != 0)
        throw std::runtime_error("cannot open " + slave_path);
    // Without raw mode the terminal would echo each PONG back to the device and could turn the
    // host's "PING\n" into "PING\r\n", which does not match.
    cfmakeraw(&settings);
    tcsetattr(state.slave.get(), TCSANOW, &settings);
    state.link = device_folder() / platform::formatted("COM%d", number);
    // A link left by an earlier run would make create_symlink fail.
    std::filesystem::remove(state.link);
    std::filesystem::create_symlink(slave_path, state.link);
    // Started last, so an exception above never meets a running thread.
    state.thread = std::thread([&state] { state.serve(); });
}

// The link goes first, so no host finds the port while it closes. The error code keeps the removal
// from throwing out of a destructor.
SerialDevice::~SerialDevice() {
    std::error_code ignored;
    std::filesystem::remove(m_state->link, ignored);
    hang_up();
}

// The thread is joined before the master closes, since it may still be using it. A second call
// finds nothing to join and does no harm.
void SerialDevice::hang_up() {
    m_state->stop.raise();
    if (m_state->thread.joinable())
        m_state->thread.join();
    m_state->master = platform::Descriptor();
}

void SerialDevice::hang_up_when_asked() {
    m_state->hang_up_when_asked = true;
}

void SerialDevice::keep_quiet(bool quiet) {
    m_state->quiet = quiet;
}

Bytes SerialDevice::received() const {
    const std::scoped_lock lock(m_state->mutex);
    return m_state->received;
}

}  // namespace sim
