#pragma once

#include <functional>
#include <list>
#include <mutex>
#include <thread>

#include "platform/socket.h"

namespace sim {

/// The file that announces a device. It is locked while this object lives.
class Label {
public:
    Label(const platform::Path& path, const std::string& fields);

private:
    platform::Descriptor m_lock;
    platform::ScopedPath m_file;
};

struct Frame {
    char type;
    Bytes body;
};

constexpr char kGood = 'K';
constexpr char kRefused = 'F';

/// A labelled socket that serves any number of hosts on one thread.
class Port {
public:
    using Gate = std::function<bool(const platform::Peer&)>;
    /// Gives the answer, if the frame has one.
    using Handler = std::function<std::optional<Frame>(const Frame&)>;

    Port(const platform::Path& label, const std::string& fields, Gate gate, Handler handler);
    ~Port();

    void broadcast(const Frame& frame);
    size_t hosts() const;

private:
    void run();
    void greet();
    bool serve(const platform::Descriptor& host);
    void send(const platform::Descriptor& host, const Frame& frame);

    Gate m_gate;
    Handler m_handler;
    platform::Descriptor m_listener;
    platform::ScopedPath m_socket_file;
    std::optional<Label> m_label;
    mutable std::recursive_mutex m_mutex;  ///< over writes, and over changes to m_hosts, which only `run` makes
    std::list<platform::Descriptor> m_hosts;
    platform::Waker m_stop;
    std::thread m_thread;
};

}  // namespace sim
