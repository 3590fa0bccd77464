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
/// at `remote_port` ("1F90"), in one of the kernel's tables.
std::optional<uid_t> owner_in(const char* table_path, const std::string& local, const std::string& remote_port) {
    std::ifstream table(table_path);
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local_end, remote_end, state, queues, timer, retransmits;
        uid_t uid = 0;
        if (!(fields >> slot >> local_end >> remote_end >> state >> queues >> timer >> retransmits >> uid))
            continue;
        const size_t colon = remote_end.rfind(':');
        if (local_end == local && colon != std::string::npos && remote_end.substr(colon + 1) == remote_port)
            return uid;
    }
    return std::nullopt;
}

}  // namespace

std::optional<uid_t> loopback_peer_uid(const std::string& peer_address, uint16_t peer_port, uint16_t local_port) {
    in_addr peer{};
    if (inet_pton(AF_INET, peer_address.c_str(), &peer) != 1)
        return std::nullopt;
    char port_text[8];
    snprintf(port_text, sizeof port_text, "%04X", peer_port);
    const std::string peer_end = table_word(peer.s_addr) + ":" + port_text;
    snprintf(port_text, sizeof port_text, "%04X", local_port);
    // The peer's socket is the one whose local end is the peer's address and whose remote end is our port. A program
    // may reach an IPv4 address through an IPv6 socket, which the kernel lists with the address mapped into IPv6.
    if (const auto uid = owner_in("/proc/net/tcp", peer_end, port_text))
        return uid;
    return owner_in("/proc/net/tcp6", "0000000000000000FFFF0000" + peer_end, port_text);
}

}  // namespace web
