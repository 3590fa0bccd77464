#pragma once

#include <netinet/in.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace web {

/// The user who owns the other end of a loopback TCP connection between `peer` and our `local` end, as the kernel's
/// socket table says. Nothing when the connection is not found there.
std::optional<uid_t> loopback_peer_uid(const sockaddr_in& peer, const sockaddr_in& local);

}  // namespace web
