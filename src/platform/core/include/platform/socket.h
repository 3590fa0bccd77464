#pragma once

#include <sys/types.h>

#include <string>

#include "platform/descriptor.h"
#include "platform/file.h"

/// Stream sockets. Each is non-blocking and is read and written with the functions of descriptor.h.
/// A failure gives an empty Descriptor.
namespace platform {

/// Tries every address of the host in turn.
Descriptor connect_tcp(const std::string& host, uint16_t port, Deadline deadline);

/// Listens on 127.0.0.1. With port 0 the system picks one, which `local_port` tells.
Descriptor listen_on_loopback(uint16_t port);
uint16_t local_port(const Descriptor& socket);

Descriptor connect_unix(const Path& path);

/// Replaces a socket file that nobody listens on any more, and fails when somebody does.
Descriptor listen_unix(const Path& path);

Descriptor accept_connection(const Descriptor& listener, Deadline deadline, const Waker* waker = nullptr);

/// The process at the other end of a Unix socket, as the kernel vouches for it.
struct Peer {
    pid_t pid;
    uid_t uid;
    gid_t gid;
};
std::optional<Peer> peer_of(const Descriptor& socket);
bool peer_is_this_user(const Descriptor& socket);

}  // namespace platform
