#include "platform/socket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace platform {
namespace {

constexpr int kSocketFlags = SOCK_CLOEXEC | SOCK_NONBLOCK;

Descriptor new_socket(int family) {
    return Descriptor(socket(family, SOCK_STREAM | kSocketFlags, 0));
}

void switch_on(const Descriptor& socket, int level, int option) {
    const int on = 1;
    setsockopt(socket.get(), level, option, &on, sizeof on);
}

bool connect_within(const Descriptor& socket, const addrinfo& address, Deadline deadline) {
    if (connect(socket.get(), address.ai_addr, address.ai_addrlen) == 0)
        return true;
    if (errno != EINPROGRESS || wait_writable(socket.get(), deadline) != IoResult::kDone)
        return false;
    int error = 0;
    socklen_t size = sizeof error;
    return getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

template <typename Address>
Descriptor listen_at(Descriptor socket, const Address& address) {
    const bool bound = bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    return bound && listen(socket.get(), SOMAXCONN) == 0 ? std::move(socket) : Descriptor();
}

std::optional<sockaddr_un> unix_address(const Path& path) {
    sockaddr_un address{AF_UNIX, {}};
    if (path.empty() || path.native().size() >= sizeof address.sun_path)
        return std::nullopt;
    path.native().copy(address.sun_path, sizeof address.sun_path);
    return address;
}

}  // namespace

Descriptor connect_tcp(const std::string& host, uint16_t port, Deadline deadline) {
    const addrinfo hints{.ai_flags = AI_NUMERICSERV, .ai_socktype = SOCK_STREAM};
    addrinfo* first = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &first) != 0)
        return {};
    const std::unique_ptr<addrinfo, void (*)(addrinfo*)> owner(first, freeaddrinfo);
    for (const addrinfo* address = first; address; address = address->ai_next) {
        Descriptor socket = new_socket(address->ai_family);
        switch_on(socket, IPPROTO_TCP, TCP_NODELAY);
        if (socket && connect_within(socket, *address, deadline))
            return socket;
    }
    return {};
}

Descriptor listen_on_loopback(uint16_t port) {
    Descriptor socket = new_socket(AF_INET);
    switch_on(socket, SOL_SOCKET, SO_REUSEADDR);
    switch_on(socket, IPPROTO_TCP, TCP_NODELAY);
    return listen_at(std::move(socket), sockaddr_in{AF_INET, htons(port), {htonl(INADDR_LOOPBACK)}});
}

uint16_t local_port(const Descriptor& socket) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

Descriptor connect_unix(const Path& path) {
    const auto address = unix_address(path);
    Descriptor socket = new_socket(AF_UNIX);
    if (!address || connect(socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0)
        return {};
    return socket;
}

Descriptor listen_unix(const Path& path) {
    const auto address = unix_address(path);
    if (!address || connect_unix(path))
        return {};
    remove_file(path);
    return listen_at(new_socket(AF_UNIX), *address);
}

Descriptor accept_connection(const Descriptor& listener, Deadline deadline, const Waker* waker) {
    while (wait_readable(listener.get(), deadline, waker) == IoResult::kDone) {
        Descriptor connection(accept4(listener.get(), nullptr, nullptr, kSocketFlags));
        if (connection || (errno != EAGAIN && errno != EINTR && errno != ECONNABORTED))
            return connection;
    }
    return {};
}

std::optional<Peer> peer_of(const Descriptor& socket) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return std::nullopt;
    return Peer{credentials.pid, credentials.uid, credentials.gid};
}

bool peer_is_this_user(const Descriptor& socket) {
    const auto peer = peer_of(socket);
    return peer && peer->uid == geteuid();
}

}  // namespace platform
