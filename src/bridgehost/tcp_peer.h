#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace web {

/// The user who owns the other end of a loopback TCP connection between `peer` and our `local` end, as the kernel's
/// socket table says. Nothing when the connection is not found there.
std::optional<uid_t> loopback_peer_uid(const sockaddr_in& peer, const sockaddr_in& local);
/// The same for ends of either family; IPv4 addresses mapped into IPv6 are taken as the IPv4 ones.
std::optional<uid_t> loopback_peer_uid(const sockaddr_storage& peer, const sockaddr_storage& local);

/// The owners of the listening TCP sockets on this machine that may take a connection to `address` and its port: one
/// bound to that very address, or to any address (of either family, as an IPv6 one may take IPv4 too). Empty when
/// none listens there; nothing when the kernel does not say.
std::optional<std::vector<uid_t>> listener_owners(const sockaddr_storage& address);

}  // namespace web
