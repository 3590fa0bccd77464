#include "tcp_peer.h"

#include <arpa/inet.h>

#include <fstream>
#include <sstream>

namespace web {
namespace {

/// "0100007F:1F90" for 127.0.0.1:8080: the address as the kernel stores it, in hexadecimal, and the port.
std::string table_address(in_addr_t address, uint16_t port) {
    char text[32];
    snprintf(text, sizeof text, "%08X:%04X", address, port);
    return text;
}

}  // namespace

std::optional<uid_t> loopback_peer_uid(const std::string& peer_address, uint16_t peer_port, uint16_t local_port) {
    in_addr peer{};
    if (inet_pton(AF_INET, peer_address.c_str(), &peer) != 1)
        return std::nullopt;
    // The peer's socket is the one whose local end is the peer's address and whose remote end is our port.
    const std::string wanted_local = table_address(peer.s_addr, peer_port);
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits;
        uid_t uid = 0;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid))
            continue;
        if (local == wanted_local && remote.size() > 9 && remote.substr(9) == table_address(0, local_port).substr(9))
            return uid;
    }
    return std::nullopt;
}

}  // namespace web
