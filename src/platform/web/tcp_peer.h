#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace web {

/// The user who owns the other end of a loopback TCP connection to our `local_port`, as the kernel's socket table
/// says. Nothing when the connection is not found there.
std::optional<uid_t> loopback_peer_uid(const std::string& peer_address, uint16_t peer_port, uint16_t local_port);

}  // namespace web
