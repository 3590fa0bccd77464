/*
 * Announces a simulated device by a locked label file and serves its hosts over a Unix socket on
 * one thread. That thread sleeps in poll until it is told to stop, a host connects or a host
 * writes. Frames read there go to the handler, and an answer leaves through the same locked send
 * that broadcast uses from other threads. The mutex guards the host list and the writes.
 */
#include "port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>

#include <stdexcept>

namespace sim {

using namespace platform;

namespace {

/// A host that takes longer than this over one frame is cut off.
constexpr std::chrono::seconds kFrameTime{30};

}  // namespace

Label::Label(const Path& path, const std::string& fields) {
    // The moment tells a device from one that was plugged in under the same name just before.
    const auto moment = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::string content = fields + "plugged=" + std::to_string(moment) + "\n";
    // Written beside the target, so the rename stays within one file system and shows readers a
    // complete label. If creation fails, the empty path cannot be opened and the check below
    // throws.
    const Path draft = create_unique_file(path.parent_path(), "label", ".draft", content).value_or(Path());
    m_lock = Descriptor(open(draft.c_str(), O_RDONLY | O_CLOEXEC));
    // The lock comes before the rename, so the label never appears under its name unlocked. flock
    // holds on to the open file, not the name, and so survives the rename.
    if (!m_lock || flock(m_lock.get(), LOCK_EX) != 0 || rename(draft.c_str(), path.c_str()) != 0)
        throw std::runtime_error("cannot write " + path.string());
    m_file = ScopedPath(path);
}

Port::Port(const Path& label, const std::string& fields, Gate gate, Handler handler)
    : m_gate(std::move(gate)), m_handler(std::move(handler)) {
    const Path socket_file = label.string() + ".socket";
    // Listening starts before the label appears, so a host that finds the label can connect at
    // once.
    m_listener = listen_unix(socket_file);
    if (!m_listener)
        throw std::runtime_error("cannot listen at " + socket_file.string());
    m_socket_file = ScopedPath(socket_file);
    m_label.emplace(label, fields);
    // Started last, because run uses the members set up above.
    m_thread = std::thread([this] { run(); });
}

Port::~Port() {
    // The label goes first, so that no new host finds a device that is closing. The join has to
    // finish before the members that run uses are destroyed.
    m_label.reset();
    m_stop.raise();
    m_thread.join();
}

void Port::broadcast(const Frame& frame) {
    // send takes this mutex again, which works because it is recursive.
    const std::scoped_lock lock(m_mutex);
    for (const Descriptor& host : m_hosts)
        send(host, frame);
}

size_t Port::hosts() const {
    const std::scoped_lock lock(m_mutex);
    return m_hosts.size();
}

void Port::run() {
    while (!m_stop.raised()) {
        // Built anew each round, since hosts come and go. Reading m_hosts without the lock is fine
        // here, as this same thread makes its changes.
        std::vector<pollfd> watched = {{m_stop.fd(), POLLIN}, {m_listener.get(), POLLIN}};
        for (const Descriptor& host : m_hosts)
            watched.push_back({host.get(), POLLIN});
        poll(watched.data(), watched.size(), -1);

        for (auto host = m_hosts.begin(); host != m_hosts.end();) {
            // A host with nothing to read stays without being served; one with a frame stays if
            // serve gets it whole. The lock is taken only afterwards, so the handler does not run
            // under it.
            const bool stays = wait_readable(host->get(), std::chrono::seconds(0)) != IoResult::kDone || serve(*host);
            const std::scoped_lock lock(m_mutex);
            host = stays ? std::next(host) : m_hosts.erase(host);
        }
        greet();
    }
}

void Port::greet() {
    // Called every round whether or not a host is waiting, hence the zero wait.
    Descriptor host = accept_connection(m_listener, std::chrono::seconds(0));
    const auto peer = peer_of(host);
    if (!peer)
        return;
    // An empty gate admits everyone. A refused host gets its answer, then its descriptor closes on
    // return because it is not moved into the list.
    const bool admitted = !m_gate || m_gate(*peer);
    // Under one lock, so that a host whose opening has returned misses no report.
    const std::scoped_lock lock(m_mutex);
    send(host, {admitted ? kGood : kRefused});
    if (admitted)
        m_hosts.push_back(std::move(host));
}

bool Port::serve(const Descriptor& host) {
    Bytes type;
    Bytes size;
    Bytes body;
    const auto take = [&](Bytes& into, size_t count) {
        return read_exactly(host.get(), into, count, kFrameTime, &m_stop) == IoResult::kDone;
    };
    // A frame is one type byte, a four-byte little-endian length and the body, so a body of 3
    // bytes makes 8 in all. A read that falls short makes run drop the host.
    if (!take(type, 1) || !take(size, sizeof(uint32_t)) || !take(body, load_le<uint32_t>(size)))
        return false;
    if (const auto answer = m_handler({static_cast<char>(type[0]), std::move(body)}))
        send(host, *answer);
    return true;
}

void Port::send(const Descriptor& host, const Frame& frame) {
    Bytes header{static_cast<uint8_t>(frame.type)};
    append_le<uint32_t>(header, static_cast<uint32_t>(frame.body.size()));
    const std::scoped_lock lock(m_mutex);
    // A failed host is shut down but not erased, since this may run on another thread or inside a
    // loop over m_hosts. The shutdown makes the socket readable, so run wakes, fails to read a
    // frame and erases it.
    if (write_all(host.get(), concat({header, frame.body}), kFrameTime) != IoResult::kDone)
        shutdown(host.get(), SHUT_RDWR);
}

}  // namespace sim
