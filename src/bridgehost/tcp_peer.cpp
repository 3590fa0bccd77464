#include "tcp_peer.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/descriptor.h"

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

/// What the kernel says of one socket. Nothing found and no answer differ: only the latter sends us to the tables.
struct Lookup {
    bool answered = false;
    std::optional<uid_t> uid;
};

/// A request for the kernel's socket diagnostics: the TCP sockets of one family in the given states.
struct DiagRequest {
    nlmsghdr header;
    inet_diag_req_v2 request;
};

DiagRequest diag_request(uint8_t family, uint16_t flags, uint32_t states) {
    DiagRequest message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = flags;
    message.request.sdiag_family = family;
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = states;
    return message;
}

/// A socket-diagnostics link that has been sent the request, or none. The kernel answers at once; should it not, a
/// read waits at most a second, so that the caller is never held by it.
platform::Descriptor sent(const DiagRequest& message) {
    platform::Descriptor diag(socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!diag)
        return diag;
    const timeval patience{.tv_sec = 1, .tv_usec = 0};
    setsockopt(diag.get(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    sockaddr_nl kernel{.nl_family = AF_NETLINK};
    if (sendto(diag.get(), &message, sizeof message, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) !=
        static_cast<ssize_t>(sizeof message))
        return {};
    return diag;
}

/// Asks the kernel for the one TCP socket of `family` whose local end is `source` and whose remote end is
/// `destination` (addresses of that family, ports in network order): an exact look-up that costs the same however
/// many sockets there are.
Lookup owner_by_netlink(uint8_t family, const void* source, const void* destination, size_t address_size,
                        uint16_t source_port, uint16_t destination_port) {
    DiagRequest message = diag_request(family, NLM_F_REQUEST, ~0u);
    message.request.id.idiag_sport = source_port;
    message.request.id.idiag_dport = destination_port;
    std::memcpy(message.request.id.idiag_src, source, address_size);
    std::memcpy(message.request.id.idiag_dst, destination, address_size);
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    // Without an answer, the caller reads the tables instead.
    const platform::Descriptor diag = sent(message);
    if (!diag)
        return {};
    alignas(nlmsghdr) char reply[8192];
    ssize_t got;
    do
        got = recv(diag.get(), reply, sizeof reply, 0);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        return {};
    for (auto* header = reinterpret_cast<nlmsghdr*>(reply); NLMSG_OK(header, static_cast<size_t>(got));
         header = NLMSG_NEXT(header, got)) {
        if (header->nlmsg_type == NLMSG_ERROR) {
            // ENOENT: no such socket. Any other refusal (no support for the family here) is no answer.
            const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
            if (header->nlmsg_len < NLMSG_LENGTH(sizeof *error))
                return {};
            return {.answered = error->error == -ENOENT};
        }
        if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY || header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
            continue;
        const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
        // The kernel matched both ends; it is checked again all the same, as anything else would be another socket.
        if (found->id.idiag_sport != source_port || found->id.idiag_dport != destination_port)
            return {.answered = true};
        return {.answered = true, .uid = found->idiag_uid};
    }
    return {};
}

}  // namespace

std::optional<uid_t> loopback_peer_uid(const sockaddr_in& peer, const sockaddr_in& local) {
    // The peer's socket is the one whose local end is the peer's address and whose remote end is ours. A program may
    // reach an IPv4 address through an IPv6 socket, which the kernel knows by the addresses mapped into IPv6.
    const Lookup direct =
        owner_by_netlink(AF_INET, &peer.sin_addr, &local.sin_addr, sizeof(in_addr), peer.sin_port, local.sin_port);
    if (direct.uid)
        return direct.uid;
    in6_addr mapped_peer{}, mapped_local{};
    for (auto [mapped, address] :
         {std::pair{&mapped_peer, &peer.sin_addr}, std::pair{&mapped_local, &local.sin_addr}}) {
        mapped->s6_addr[10] = mapped->s6_addr[11] = 0xFF;
        std::memcpy(&mapped->s6_addr[12], address, sizeof(in_addr));
    }
    const Lookup through_ipv6 =
        owner_by_netlink(AF_INET6, &mapped_peer, &mapped_local, sizeof(in6_addr), peer.sin_port, local.sin_port);
    if (through_ipv6.uid)
        return through_ipv6.uid;
    if (direct.answered && through_ipv6.answered)
        return std::nullopt;
    // A kernel without socket diagnostics: its tables, read through.
    char port_text[8];
    snprintf(port_text, sizeof port_text, "%04X", ntohs(peer.sin_port));
    const std::string peer_end = table_word(peer.sin_addr.s_addr) + ":" + port_text;
    snprintf(port_text, sizeof port_text, "%04X", ntohs(local.sin_port));
    const std::string our_end = table_word(local.sin_addr.s_addr) + ":" + port_text;
    if (const auto uid = owner_in("/proc/net/tcp", peer_end, our_end))
        return uid;
    constexpr char kMapped[] = "0000000000000000FFFF0000";
    return owner_in("/proc/net/tcp6", kMapped + peer_end, kMapped + our_end);
}

namespace {

/// The IPv4 address that an IPv6 one stands for when it is mapped (::ffff:a.b.c.d).
std::optional<sockaddr_in> unmapped(const sockaddr_in6& address) {
    if (!IN6_IS_ADDR_V4MAPPED(&address.sin6_addr))
        return std::nullopt;
    sockaddr_in plain{.sin_family = AF_INET, .sin_port = address.sin6_port, .sin_addr = {}};
    std::memcpy(&plain.sin_addr, &address.sin6_addr.s6_addr[12], sizeof plain.sin_addr);
    return plain;
}

std::string table_end(const in6_addr& address, uint16_t port) {
    std::string text;
    for (int word = 0; word < 4; ++word) {
        uint32_t value = 0;
        std::memcpy(&value, &address.s6_addr[4 * word], sizeof value);
        text += table_word(value);
    }
    char port_text[8];
    snprintf(port_text, sizeof port_text, ":%04X", ntohs(port));
    return text + port_text;
}

}  // namespace

std::optional<uid_t> loopback_peer_uid(const sockaddr_storage& peer, const sockaddr_storage& local) {
    if (peer.ss_family != local.ss_family)
        return std::nullopt;
    if (peer.ss_family == AF_INET)
        return loopback_peer_uid(reinterpret_cast<const sockaddr_in&>(peer),
                                 reinterpret_cast<const sockaddr_in&>(local));
    if (peer.ss_family != AF_INET6)
        return std::nullopt;
    const auto& peer6 = reinterpret_cast<const sockaddr_in6&>(peer);
    const auto& local6 = reinterpret_cast<const sockaddr_in6&>(local);
    const auto peer4 = unmapped(peer6), local4 = unmapped(local6);
    if (peer4 && local4)
        return loopback_peer_uid(*peer4, *local4);
    const Lookup found = owner_by_netlink(AF_INET6, &peer6.sin6_addr, &local6.sin6_addr, sizeof(in6_addr),
                                          peer6.sin6_port, local6.sin6_port);
    if (found.uid || found.answered)
        return found.uid;
    return owner_in("/proc/net/tcp6", table_end(peer6.sin6_addr, peer6.sin6_port),
                    table_end(local6.sin6_addr, local6.sin6_port));
}

namespace {

constexpr uint8_t kListening = 10;  // TCP_LISTEN

/// Whether an IPv6 listener takes IPv6 connections alone, as the kernel says in the attributes after its message;
/// one that it does not say so of may take IPv4 ones too.
bool takes_ipv6_alone(const nlmsghdr& header) {
    const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(&header));
    int left = static_cast<int>(header.nlmsg_len) - static_cast<int>(NLMSG_LENGTH(sizeof *found));
    for (auto* attribute =
             reinterpret_cast<const rtattr*>(reinterpret_cast<const char*>(found) + NLMSG_ALIGN(sizeof *found));
         RTA_OK(attribute, left); attribute = RTA_NEXT(attribute, left))
        if (attribute->rta_type == INET_DIAG_SKV6ONLY && RTA_PAYLOAD(attribute) >= 1)
            return *static_cast<const uint8_t*>(RTA_DATA(attribute)) != 0;
    return false;
}

/// Whether a listener bound to `bound` (its family's address) takes connections to the IPv4 or IPv6 address `wanted`.
bool takes(const nlmsghdr& header, const sockaddr_storage& wanted) {
    const auto& listener = *static_cast<const inet_diag_msg*>(NLMSG_DATA(&header));
    static constexpr uint32_t kNone[4] = {};
    const bool any = std::memcmp(listener.id.idiag_src, kNone, listener.idiag_family == AF_INET ? 4 : 16) == 0;
    in6_addr bound6{};
    std::memcpy(&bound6, listener.id.idiag_src, sizeof bound6);
    if (wanted.ss_family == AF_INET) {
        const auto& address = reinterpret_cast<const sockaddr_in&>(wanted).sin_addr;
        if (listener.idiag_family == AF_INET)
            return any || std::memcmp(listener.id.idiag_src, &address, sizeof address) == 0;
        return (any && !takes_ipv6_alone(header)) ||
               (IN6_IS_ADDR_V4MAPPED(&bound6) && std::memcmp(&bound6.s6_addr[12], &address, 4) == 0);
    }
    const auto& address = reinterpret_cast<const sockaddr_in6&>(wanted).sin6_addr;
    return listener.idiag_family == AF_INET6 && (any || std::memcmp(&bound6, &address, sizeof address) == 0);
}

/// The owners of the listeners of one family on the port that take `wanted`; nothing when the kernel does not say.
std::optional<std::vector<uid_t>> listeners_of_family(uint8_t family, uint16_t port, const sockaddr_storage& wanted) {
    DiagRequest message = diag_request(family, NLM_F_REQUEST | NLM_F_DUMP, 1u << kListening);
    const platform::Descriptor diag = sent(message);
    if (!diag)
        return std::nullopt;
    std::vector<uid_t> owners;
    alignas(nlmsghdr) char reply[32768];
    for (;;) {
        ssize_t got;
        do
            got = recv(diag.get(), reply, sizeof reply, 0);
        while (got < 0 && errno == EINTR);
        if (got <= 0)
            return std::nullopt;
        for (auto* header = reinterpret_cast<nlmsghdr*>(reply); NLMSG_OK(header, static_cast<size_t>(got));
             header = NLMSG_NEXT(header, got)) {
            if (header->nlmsg_type == NLMSG_DONE)
                return owners;
            if (header->nlmsg_type == NLMSG_ERROR)
                return std::nullopt;
            if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY || header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                continue;
            const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
            if (found->idiag_state == kListening && found->id.idiag_sport == port && takes(*header, wanted))
                owners.push_back(found->idiag_uid);
        }
    }
}

}  // namespace

std::optional<std::vector<uid_t>> listener_owners(const sockaddr_storage& address) {
    if (address.ss_family != AF_INET && address.ss_family != AF_INET6)
        return std::nullopt;
    const uint16_t port = address.ss_family == AF_INET ? reinterpret_cast<const sockaddr_in&>(address).sin_port
                                                       : reinterpret_cast<const sockaddr_in6&>(address).sin6_port;
    std::vector<uid_t> owners;
    for (const uint8_t family : {uint8_t(AF_INET), uint8_t(AF_INET6)}) {
        const auto found = listeners_of_family(family, port, address);
        if (!found)
            return std::nullopt;
        owners.insert(owners.end(), found->begin(), found->end());
    }
    return owners;
}

}  // namespace web
