#include "page_origin.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <netdb.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/text.h"
#include "tcp_peer.h"

namespace web {
namespace {

struct OriginParts {
    std::string host;
    uint16_t port = 0;
};

/// "scheme://host[:port]" of a web origin; nothing for any other form.
std::optional<OriginParts> parts_of(std::string_view origin) {
    const size_t scheme_end = origin.find("://");
    if (scheme_end == std::string_view::npos)
        return std::nullopt;
    const std::string scheme = platform::ascii_lower(origin.substr(0, scheme_end));
    uint16_t port = scheme == "http" ? 80 : scheme == "https" ? 443 : 0;
    if (port == 0)
        return std::nullopt;
    std::string_view rest = origin.substr(scheme_end + 3);
    std::string_view host;
    if (rest.starts_with('[')) {
        const size_t close = rest.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        host = rest.substr(1, close - 1);
        rest.remove_prefix(close + 1);
    } else {
        const size_t colon = rest.find(':');
        host = rest.substr(0, colon);
        rest.remove_prefix(colon == std::string_view::npos ? rest.size() : colon);
    }
    if (host.empty() || rest.find('/') != std::string_view::npos)
        return std::nullopt;
    if (!rest.empty()) {
        if (!rest.starts_with(':'))
            return std::nullopt;
        rest.remove_prefix(1);
        unsigned value = 0;
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
        if (error != std::errc() || end != rest.data() + rest.size() || value == 0 || value > 65535)
            return std::nullopt;
        port = static_cast<uint16_t>(value);
    }
    return OriginParts{platform::ascii_lower(host), port};
}

sockaddr_storage with_port(sockaddr_storage address, uint16_t port) {
    if (address.ss_family == AF_INET)
        reinterpret_cast<sockaddr_in&>(address).sin_port = htons(port);
    else
        reinterpret_cast<sockaddr_in6&>(address).sin6_port = htons(port);
    return address;
}

sockaddr_storage ipv4(in_addr address) {
    sockaddr_storage stored{};
    auto& plain = reinterpret_cast<sockaddr_in&>(stored);
    plain.sin_family = AF_INET;
    plain.sin_addr = address;
    return stored;
}

sockaddr_storage ipv6(const in6_addr& address) {
    // A mapped IPv4 address is reached as that address.
    if (IN6_IS_ADDR_V4MAPPED(&address)) {
        in_addr plain{};
        std::memcpy(&plain, &address.s6_addr[12], sizeof plain);
        return ipv4(plain);
    }
    sockaddr_storage stored{};
    auto& wide = reinterpret_cast<sockaddr_in6&>(stored);
    wide.sin6_family = AF_INET6;
    wide.sin6_addr = address;
    return stored;
}

/// The addresses of the host name in the hosts file, where names of this computer are given.
std::vector<sockaddr_storage> hosts_file_addresses(const std::string& host) {
    std::vector<sockaddr_storage> found;
    std::ifstream file("/etc/hosts");
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string address, name;
        words >> address;
        in_addr address4{};
        in6_addr address6{};
        while (words >> name)
            if (platform::ascii_lower(name) == host) {
                if (inet_pton(AF_INET, address.c_str(), &address4) == 1)
                    found.push_back(ipv4(address4));
                else if (inet_pton(AF_INET6, address.c_str(), &address6) == 1)
                    found.push_back(ipv6(address6));
            }
    }
    return found;
}

/// What the name service gives for a name.
std::vector<sockaddr_storage> asked_of_name_service(const std::string& host) {
    std::vector<sockaddr_storage> found;
    const addrinfo hints{.ai_flags = 0, .ai_family = AF_UNSPEC, .ai_socktype = SOCK_STREAM};
    addrinfo* list = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0)
        return found;
    for (const addrinfo* item = list; item; item = item->ai_next)
        if (item->ai_family == AF_INET)
            found.push_back(ipv4(reinterpret_cast<const sockaddr_in*>(item->ai_addr)->sin_addr));
        else if (item->ai_family == AF_INET6)
            found.push_back(ipv6(reinterpret_cast<const sockaddr_in6*>(item->ai_addr)->sin6_addr));
    freeaddrinfo(list);
    return found;
}

/// The addresses that the name service gives for the name, as the browser asks it: a name of the public web may lead
/// to this computer as well ("127.0.0.1" for anyone who asks). Only listed origins come here, so that the answers
/// kept are few. Each name is asked in the background, once at a time, and its answer is used for a while; a request
/// waits for the first answer a little, and after that goes on with the last one while a newer one is asked. A name
/// that the name service does not answer in time is a site elsewhere for now, as it is to a browser that reaches the
/// web through a proxy.
std::vector<sockaddr_storage> name_service_addresses(const std::string& host) {
    using Clock = std::chrono::steady_clock;
    constexpr auto kKept = std::chrono::seconds(30);
    constexpr auto kFirstWait = std::chrono::seconds(1);
    struct Answer {
        std::vector<sockaddr_storage> addresses;
        std::optional<Clock::time_point> asked;
        bool asking = false;
    };
    struct Answers {
        std::mutex guard;
        std::condition_variable came;
        std::map<std::string, Answer> of_name;
    };
    // Never destroyed: an asking thread may still be waiting for the name service when the program ends.
    static Answers* const answers = new Answers;
    std::unique_lock lock(answers->guard);
    Answer& answer = answers->of_name[host];
    if (!answer.asking && (!answer.asked || Clock::now() - *answer.asked >= kKept)) {
        answer.asking = true;
        try {
            std::thread([host] {
                std::vector<sockaddr_storage> found = asked_of_name_service(host);
                const std::lock_guard done(answers->guard);
                Answer& asked = answers->of_name[host];
                asked = {.addresses = std::move(found), .asked = Clock::now(), .asking = false};
                answers->came.notify_all();
            }).detach();
        } catch (const std::system_error&) {
            answer.asking = false;
        }
    }
    answers->came.wait_for(lock, kFirstWait, [&] { return answer.asked.has_value(); });
    return answer.addresses;
}

/// The addresses on this computer that a browser may reach for the name. Names under "localhost" are this
/// computer, as browsers hold them to be without asking.
std::vector<sockaddr_storage> addresses_of(const std::string& host) {
    in_addr address4{};
    in6_addr address6{};
    if (inet_pton(AF_INET, host.c_str(), &address4) == 1)
        return {ipv4(address4)};
    if (inet_pton(AF_INET6, host.c_str(), &address6) == 1)
        return {ipv6(address6)};
    const std::string name = host.ends_with('.') ? host.substr(0, host.size() - 1) : host;
    std::vector<sockaddr_storage> found = hosts_file_addresses(name);
    if (name == "localhost" || name.ends_with(".localhost")) {
        for (const sockaddr_storage& address : {ipv4(in_addr{htonl(INADDR_LOOPBACK)}), ipv6(in6addr_loopback)})
            found.push_back(address);
        return found;
    }
    for (const sockaddr_storage& address : name_service_addresses(name))
        found.push_back(address);
    return found;
}

bool same_address(const sockaddr_storage& a, const sockaddr_storage& b) {
    if (a.ss_family != b.ss_family)
        return false;
    if (a.ss_family == AF_INET)
        return reinterpret_cast<const sockaddr_in&>(a).sin_addr.s_addr ==
               reinterpret_cast<const sockaddr_in&>(b).sin_addr.s_addr;
    return std::memcmp(&reinterpret_cast<const sockaddr_in6&>(a).sin6_addr,
                       &reinterpret_cast<const sockaddr_in6&>(b).sin6_addr, sizeof(in6_addr)) == 0;
}

/// The address of this computer that a connection to `address` reaches, if it reaches this computer at all: a
/// loopback address, the unspecified one (which reaches the loopback one), or one of the computer's interfaces.
std::optional<sockaddr_storage> local_address(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) {
        const uint32_t host_order = ntohl(reinterpret_cast<const sockaddr_in&>(address).sin_addr.s_addr);
        if (host_order == INADDR_ANY)
            return ipv4(in_addr{htonl(INADDR_LOOPBACK)});
        if ((host_order >> 24) == 127)
            return address;
    } else {
        const in6_addr& wide = reinterpret_cast<const sockaddr_in6&>(address).sin6_addr;
        if (IN6_IS_ADDR_UNSPECIFIED(&wide))
            return ipv6(in6addr_loopback);
        if (IN6_IS_ADDR_LOOPBACK(&wide))
            return address;
    }
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        // Unknown: taken as this computer's, which asks more of the origin, never less.
        return address;
    bool own = false;
    for (const ifaddrs* item = interfaces; item && !own; item = item->ifa_next)
        if (item->ifa_addr && (item->ifa_addr->sa_family == AF_INET || item->ifa_addr->sa_family == AF_INET6)) {
            sockaddr_storage stored{};
            std::memcpy(&stored, item->ifa_addr,
                        item->ifa_addr->sa_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6));
            own = same_address(
                stored.ss_family == AF_INET6 ? ipv6(reinterpret_cast<const sockaddr_in6&>(stored).sin6_addr) : stored,
                address);
        }
    freeifaddrs(interfaces);
    return own ? std::optional(address) : std::nullopt;
}

}  // namespace

OriginPlace where_served(std::string_view origin, uid_t user) {
    // Another kind of origin (a browser's extension) is no port.
    if (const std::string scheme = platform::ascii_lower(origin.substr(0, origin.find("://")));
        scheme != "http" && scheme != "https")
        return OriginPlace::kElsewhere;
    const auto parts = parts_of(origin);
    if (!parts)
        return OriginPlace::kNotHeldByUser;
    bool on_this_computer = false;
    for (const sockaddr_storage& address : addresses_of(parts->host)) {
        const auto local = local_address(address);
        if (!local)
            continue;
        on_this_computer = true;
        const auto owners = listener_owners(with_port(*local, parts->port));
        if (!owners || owners->empty() || std::ranges::any_of(*owners, [&](uid_t owner) { return owner != user; }))
            return OriginPlace::kNotHeldByUser;
    }
    return on_this_computer ? OriginPlace::kHeldByUser : OriginPlace::kElsewhere;
}

}  // namespace web
