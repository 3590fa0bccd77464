#include "tcp_peer.h"

#include <arpa/inet.h>

#include <fstream>
#include <sstream>

namespace web {
namespace {

/// An IPv4 address as the kernel's tables write it: its four bytes read as one word of this machine, in hexadecimal.
std::string table_word(in_addr_t address) {
    char text[16];
    snprintf(text, sizeof text, "%08X", address);
    return text;
}

/// The owner of the socket whose local end is `local` ("0100007F:1F90" for 127.0.0.1:8080) and whose remote end is
/// `remote`, in one of the kernel's tables. Both ends are compared whole: sockets of several users may share a local
/// end while each reaches another address.
std::optional<uid_t> owner_in(const char* table_path, const std::string& local, const std::string& remote) {
    std::ifstream table(table_path);
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local_end, remote_end, state, queues, timer, retransmits;
        uid_t uid = 0;
        if (!(fields >> slot >> local_end >> remote_end >> state >> queues >> timer >> retransmits >> uid))
            continue;
        if (local_end == local && remote_end == remote)
            return uid;
    }
    return std::nullopt;
}

}  // namespace

std::optional<uid_t> loopback_peer_uid(const sockaddr_in& peer, const sockaddr_in& local) {
    char port_text[8];
    snprintf(port_text, sizeof port_text, "%04X", ntohs(peer.sin_port));
    const std::string peer_end = table_word(peer.sin_addr.s_addr) + ":" + port_text;
    snprintf(port_text, sizeof port_text, "%04X", ntohs(local.sin_port));
    const std::string our_end = table_word(local.sin_addr.s_addr) + ":" + port_text;
    // The peer's socket is the one whose local end is the peer's address and whose remote end is ours. A program may
    // reach an IPv4 address through an IPv6 socket, which the kernel lists with the addresses mapped into IPv6.
    if (const auto uid = owner_in("/proc/net/tcp", peer_end, our_end))
        return uid;
    constexpr char kMapped[] = "0000000000000000FFFF0000";
    return owner_in("/proc/net/tcp6", kMapped + peer_end, kMapped + our_end);
}

}  // namespace web
