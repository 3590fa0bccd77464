#include "https_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "common/log.h"
#include "crypto/openssl.h"
#include "platform/descriptor.h"
#include "platform/text.h"
#include "tcp_peer.h"

namespace web {
namespace {

using Clock = std::chrono::steady_clock;
using crypto::Owned;

constexpr int kBacklog = 64;
/// How long the accepting waits after the system refused it a connection (no descriptors left, no memory).
constexpr auto kAcceptPause = std::chrono::milliseconds(100);

constexpr int kBadRequest = 400;
constexpr int kBusy = 503;

const char* reason_of(int status) {
    switch (status) {
        case 200: return "OK";
        case 204: return "No Content";
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 413: return "Payload Too Large";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 503: return "Service Unavailable";
        default: return "Error";
    }
}

// The sockets' own BIO of OpenSSL writes with write(2), which raises SIGPIPE when the peer has gone. This one sends
// with MSG_NOSIGNAL, so that a page that goes away while its answer is written ends its connection and nothing else.
int bio_socket(BIO* bio) {
    return static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio)));
}

bool would_block(ssize_t result) {
    return result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
}

int bio_write(BIO* bio, const char* data, int size) {
    BIO_clear_retry_flags(bio);
    const ssize_t put = send(bio_socket(bio), data, static_cast<size_t>(size), MSG_NOSIGNAL);
    if (would_block(put))
        BIO_set_retry_write(bio);
    return static_cast<int>(put);
}

int bio_read(BIO* bio, char* data, int size) {
    BIO_clear_retry_flags(bio);
    const ssize_t got = recv(bio_socket(bio), data, static_cast<size_t>(size), 0);
    if (would_block(got))
        BIO_set_retry_read(bio);
    return static_cast<int>(got);
}

long bio_control(BIO*, int command, long, void*) {
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

const BIO_METHOD* quiet_socket_method() {
    static BIO_METHOD* const method = [] {
        BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "socket without SIGPIPE");
        if (made && (BIO_meth_set_write(made, bio_write) != 1 || BIO_meth_set_read(made, bio_read) != 1 ||
                     BIO_meth_set_ctrl(made, bio_control) != 1)) {
            BIO_meth_free(made);
            made = nullptr;
        }
        return made;
    }();
    return method;
}

/// The TLS side of an accepted connection, over a socket that the caller keeps.
Owned<SSL, SSL_free> tls_over(SSL_CTX* context, int socket) {
    Owned<SSL, SSL_free> ssl(SSL_new(context));
    BIO* bio = quiet_socket_method() ? BIO_new(quiet_socket_method()) : nullptr;
    if (!ssl || !bio) {
        BIO_free(bio);
        return nullptr;
    }
    BIO_set_data(bio, reinterpret_cast<void*>(static_cast<intptr_t>(socket)));
    BIO_set_init(bio, 1);
    SSL_set_bio(ssl.get(), bio, bio);
    return ssl;
}

/// Waits until the TLS connection can go on as `error` asks, at most until the deadline.
bool wait_for(int socket, int error, Clock::time_point deadline) {
    if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
        return false;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
        return false;
    pollfd watched{socket, static_cast<short>(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
    return TEMP_FAILURE_RETRY(poll(&watched, 1, static_cast<int>(std::min<long>(left, 60'000)))) > 0;
}

bool accept_tls(SSL* ssl, int socket, Clock::time_point deadline) {
    for (;;) {
        const int done = SSL_accept(ssl);
        if (done == 1)
            return true;
        if (!wait_for(socket, SSL_get_error(ssl, done), deadline))
            return false;
    }
}

/// Appends what comes, at most `most` bytes; false at the end of the stream, on an error or at the deadline.
bool read_some(SSL* ssl, int socket, std::string& into, size_t most, Clock::time_point deadline) {
    char buffer[16 << 10];
    for (;;) {
        const int got = SSL_read(ssl, buffer, static_cast<int>(std::min(sizeof buffer, most)));
        if (got > 0) {
            into.append(buffer, static_cast<size_t>(got));
            return true;
        }
        if (!wait_for(socket, SSL_get_error(ssl, got), deadline))
            return false;
    }
}

/// Whether the client has sent more than its one request: bytes that have come already, in TLS's hands or the
/// socket's. Nothing is waited for.
bool sent_more(SSL* ssl) {
    char byte = 0;
    return SSL_peek(ssl, &byte, 1) > 0;
}

bool write_all(SSL* ssl, int socket, std::string_view bytes, Clock::time_point deadline) {
    while (!bytes.empty()) {
        const int put = SSL_write(ssl, bytes.data(), static_cast<int>(std::min<size_t>(bytes.size(), 1 << 20)));
        if (put > 0)
            bytes.remove_prefix(static_cast<size_t>(put));
        else if (!wait_for(socket, SSL_get_error(ssl, put), deadline))
            return false;
    }
    return true;
}

/// Takes what a refused request still sends, for a little while, so that closing the connection does not reset it
/// before the answer is read.
void drain(int socket) {
    constexpr auto kLinger = std::chrono::milliseconds(500);
    constexpr size_t kMost = 1 << 20;
    shutdown(socket, SHUT_WR);
    const Clock::time_point end = Clock::now() + kLinger;
    char buffer[16 << 10];
    for (size_t taken = 0; taken < kMost;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
        pollfd watched{socket, POLLIN, 0};
        if (left <= 0 || TEMP_FAILURE_RETRY(poll(&watched, 1, static_cast<int>(left))) <= 0)
            return;
        const ssize_t got = read(socket, buffer, sizeof buffer);
        if (got <= 0)
            return;
        taken += static_cast<size_t>(got);
    }
}

bool is_token_character(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_token(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, is_token_character);
}

/// Visible characters, bytes above ASCII, spaces and tabs: what a field's value may hold.
bool is_field_value(std::string_view text) {
    return std::ranges::all_of(text, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte == '\t' || (byte >= 0x20 && byte != 0x7F);
    });
}

/// What the head has come to so far. A head is read only as far as it is of the one form that the host takes:
/// lines that end in CR LF, no NUL nor other control character, the end an empty line.
enum class HeadState { kIncomplete, kComplete, kMalformed };

HeadState head_state(std::string_view text, size_t& head_end) {
    for (size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte == '\r') {
            if (at + 1 == text.size())
                return HeadState::kIncomplete;
            if (text[at + 1] != '\n')
                return HeadState::kMalformed;
            if (text.substr(at, 4) == "\r\n\r\n") {
                head_end = at;
                return HeadState::kComplete;
            }
            ++at;
        } else if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
            // A bare LF among them: a line that ends otherwise than its peers is read otherwise by someone.
            return HeadState::kMalformed;
        }
    }
    return HeadState::kIncomplete;
}

/// Reads the request line and the headers, given without the empty line that ends them; false for anything that is
/// not of the strict form the host serves. A field that comes twice is refused whatever its name: two hosts or two
/// lengths are read one way by one reader and another way by the next.
bool parse_head(std::string_view head, HttpRequest& request) {
    const size_t line_end = std::min(head.find("\r\n"), head.size());
    const std::string_view line = head.substr(0, line_end);
    const size_t first = line.find(' ');
    const size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second == std::string_view::npos)
        return false;
    const std::string_view method = line.substr(0, first);
    const std::string_view target = line.substr(first + 1, second - first - 1);
    const std::string_view version = line.substr(second + 1);
    if (!is_token(method) || !target.starts_with('/') ||
        !std::ranges::all_of(target, [](char c) { return c > 0x20 && c < 0x7F; }) ||
        (version != "HTTP/1.1" && version != "HTTP/1.0"))
        return false;
    request.method = std::string(method);
    request.path = std::string(target);
    for (size_t at = line_end + 2; line_end < head.size() && at <= head.size();) {
        const size_t end = std::min(head.find("\r\n", at), head.size());
        const std::string_view field = head.substr(at, end - at);
        at = end + 2;
        // A line that begins with a space or tab continues the one before: a form long since given up.
        const size_t colon = field.find(':');
        if (colon == std::string_view::npos || !is_token(field.substr(0, colon)))
            return false;
        const std::string_view value = platform::trimmed(field.substr(colon + 1));
        if (!is_field_value(value) ||
            !request.headers.emplace(platform::ascii_lower(field.substr(0, colon)), std::string(value)).second)
            return false;
    }
    return true;
}

std::optional<size_t> content_length(const HttpRequest& request) {
    const auto found = request.headers.find("content-length");
    if (found == request.headers.end())
        return 0;
    const std::string& text = found->second;
    if (text.empty() || text.size() > 12 || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return static_cast<size_t>(std::stoull(text));
}

std::string answer_text(const HttpResponse& response) {
    std::string text = "HTTP/1.1 " + std::to_string(response.status) + " " + reason_of(response.status) + "\r\n";
    if (!response.content_type.empty())
        text += "Content-Type: " + response.content_type + "\r\n";
    text += "Content-Length: " + std::to_string(response.body.size()) + "\r\nConnection: close\r\n";
    for (const auto& [name, value] : response.headers)
        text += name + ": " + value + "\r\n";
    return text + "\r\n" + response.body;
}

/// A loopback listening socket of the family on the port; empty when it cannot be had.
platform::Descriptor listening_socket(int family, uint16_t port) {
    platform::Descriptor socket(::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    const int yes = 1;
    sockaddr_in address4{.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(INADDR_LOOPBACK)}};
    sockaddr_in6 address6{.sin6_family = AF_INET6, .sin6_port = htons(port), .sin6_addr = in6addr_loopback};
    const auto* address =
        family == AF_INET ? reinterpret_cast<const sockaddr*>(&address4) : reinterpret_cast<const sockaddr*>(&address6);
    const socklen_t size = family == AF_INET ? sizeof address4 : sizeof address6;
    if (!socket || setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
        (family == AF_INET6 && setsockopt(socket.get(), IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes) != 0) ||
        ::bind(socket.get(), address, size) != 0 || listen(socket.get(), kBacklog) != 0)
        return {};
    return socket;
}

uint16_t port_of(int socket) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return 0;
    return address.ss_family == AF_INET ? ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port)
                                        : ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
}

}  // namespace

std::string HttpRequest::header(const std::string& name) const {
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

struct HttpsListener::Impl {
    /// A connection in hand, and whether it still waits for its request (and so may make room for a new one).
    struct Connection {
        uint64_t number = 0;
        bool waiting = true;
        bool pushed_out = false;
    };

    ConnectionLimits limits;
    Admission admit;
    Handler handler;
    Owned<SSL_CTX, SSL_CTX_free> context;
    std::vector<platform::Descriptor> listeners;
    uint16_t port = 0;
    platform::Descriptor wake_read, wake_write;

    std::mutex mutex;
    std::condition_variable all_closed;
    std::map<int, Connection> open;
    size_t pushed_out = 0;
    uint64_t accepted = 0;
    size_t bodies_held = 0;
    bool stopping = false;

    Impl(const HostIdentity& identity, ConnectionLimits l, Admission a, Handler h)
        : limits(l), admit(std::move(a)), handler(std::move(h)) {
        context.reset(SSL_CTX_new(TLS_server_method()));
        const Owned<BIO, BIO_free_all> certificate_text(
            BIO_new_mem_buf(identity.certificate_pem.data(), static_cast<int>(identity.certificate_pem.size())));
        const Owned<BIO, BIO_free_all> key_text(
            BIO_new_mem_buf(identity.key_pem.data(), static_cast<int>(identity.key_pem.size())));
        const Owned<X509, X509_free> certificate(PEM_read_bio_X509(certificate_text.get(), nullptr, nullptr, nullptr));
        const Owned<EVP_PKEY, EVP_PKEY_free> key(PEM_read_bio_PrivateKey(key_text.get(), nullptr, nullptr, nullptr));
        if (!context || !certificate || !key || !quiet_socket_method() ||
            SSL_CTX_use_certificate(context.get(), certificate.get()) != 1 ||
            SSL_CTX_use_PrivateKey(context.get(), key.get()) != 1 || SSL_CTX_check_private_key(context.get()) != 1 ||
            SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION) != 1) {
            QZ_LOG(kError) << "the host's certificate cannot be used";
            context.reset();
        } else {
            SSL_CTX_set_options(context.get(), SSL_OP_NO_RENEGOTIATION);
        }
        int ends[2];
        if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
            wake_read = platform::Descriptor(ends[0]);
            wake_write = platform::Descriptor(ends[1]);
        }
    }

    /// Whether the peer of an accepted connection is a process of this user.
    static bool from_owner(int socket) {
        sockaddr_storage peer{}, local{};
        socklen_t peer_size = sizeof peer, local_size = sizeof local;
        if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0 ||
            getsockname(socket, reinterpret_cast<sockaddr*>(&local), &local_size) != 0)
            return false;
        const auto uid = loopback_peer_uid(peer, local);
        return uid && *uid == geteuid();
    }

    /// Room for a body of `size` bytes among all the bodies in hand.
    bool hold_body(size_t size) {
        const std::lock_guard lock(mutex);
        if (size > limits.bodies - bodies_held)
            return false;
        bodies_held += size;
        return true;
    }
    void let_go_of_body(size_t size) {
        const std::lock_guard lock(mutex);
        bodies_held -= size;
    }

    /// The connection has brought its whole head, so that it no longer makes room for others; false when it was
    /// pushed out meanwhile.
    bool has_brought_its_head(int socket) {
        const std::lock_guard lock(mutex);
        Connection& connection = open.at(socket);
        connection.waiting = false;
        return !connection.pushed_out;
    }

    void serve_connection(int socket) {
        serve_request(socket);
        // Nothing of this object is used after this: the listener may go as soon as the last connection is closed.
        const std::lock_guard lock(mutex);
        if (open.at(socket).pushed_out)
            --pushed_out;
        open.erase(socket);
        close(socket);
        all_closed.notify_all();
    }

    void serve_request(int socket) {
        const Clock::time_point accepted_at = Clock::now();
        const Owned<SSL, SSL_free> ssl = tls_over(context.get(), socket);
        if (!ssl || !accept_tls(ssl.get(), socket, accepted_at + limits.headers))
            return;
        HttpRequest request;
        HttpResponse response;
        std::string text;
        size_t head_end = 0;
        HeadState state = HeadState::kIncomplete;
        while (
            (state = head_state(text, head_end)) == HeadState::kIncomplete && text.size() <= limits.largest_headers &&
            read_some(ssl.get(), socket, text, limits.largest_headers + 1 - text.size(), accepted_at + limits.headers))
            ;
        if (!has_brought_its_head(socket))
            return;
        // Whether the client may still be sending what was not read, which must not reset the connection before
        // it has read its answer.
        bool unread = true;
        if (state == HeadState::kIncomplete) {
            if (text.size() <= limits.largest_headers)
                return;
            response.status = 431;
        } else if (state == HeadState::kMalformed || !parse_head(std::string_view(text).substr(0, head_end), request) ||
                   request.headers.contains("transfer-encoding")) {
            response.status = kBadRequest;
        } else if (const auto length = content_length(request); !length) {
            response.status = kBadRequest;
        } else if (*length > limits.largest_body) {
            response.status = 413;
        } else if (!admit(request, response)) {
            // Refused from its headers: its body is never read.
        } else if (!hold_body(*length)) {
            response = {.status = kBusy, .headers = {{"Retry-After", "1"}}};
        } else {
            serve_body(ssl.get(), socket, std::move(text).substr(head_end + 4), *length, request, response, unread);
            let_go_of_body(*length);
            if (response.status == 0)
                return;
        }
        if (write_all(ssl.get(), socket, answer_text(response), Clock::now() + limits.answer)) {
            SSL_shutdown(ssl.get());
            if (unread)
                drain(socket);
        }
    }

    /// Reads the body that the head announced and has the request handled; status 0 when the body did not come in
    /// time. A client that sends more than its one request is told so and served nothing.
    void serve_body(SSL* ssl, int socket, std::string arrived, size_t length, HttpRequest& request,
                    HttpResponse& response, bool& unread) {
        request.body = std::move(arrived);
        if (request.body.size() > length) {
            response = {.status = kBadRequest};
            return;
        }
        request.body.reserve(length);
        const Clock::time_point deadline = Clock::now() + limits.body;
        while (request.body.size() < length &&
               read_some(ssl, socket, request.body, length - request.body.size(), deadline))
            ;
        if (request.body.size() < length) {
            response.status = 0;
            return;
        }
        if (sent_more(ssl)) {
            response = {.status = kBadRequest};
            return;
        }
        unread = false;
        handler(request, response);
    }

    /// Makes room for one more connection, if it can: the oldest connection that has not yet brought its request
    /// is ended.
    bool make_room() {
        if (open.size() - pushed_out < limits.connections)
            return true;
        // Connections pushed out end within moments; they are not waited for, but neither may they pile up.
        if (open.size() >= 2 * limits.connections)
            return false;
        auto oldest = open.end();
        for (auto it = open.begin(); it != open.end(); ++it)
            if (it->second.waiting && !it->second.pushed_out &&
                (oldest == open.end() || it->second.number < oldest->second.number))
                oldest = it;
        if (oldest == open.end())
            return false;
        oldest->second.pushed_out = true;
        ++pushed_out;
        shutdown(oldest->first, SHUT_RDWR);
        return true;
    }

    void take(int socket) {
        if (!from_owner(socket)) {
            close(socket);
            return;
        }
        const std::lock_guard lock(mutex);
        if (stopping || !make_room()) {
            close(socket);
            return;
        }
        open.emplace(socket, Connection{.number = ++accepted});
        try {
            std::thread(&Impl::serve_connection, this, socket).detach();
        } catch (const std::system_error& error) {
            QZ_LOG(kError) << "no thread for a connection: " << error.what();
            open.erase(socket);
            close(socket);
        }
    }

    /// Takes every connection that waits on the listener, so that a burst of them is looked at as fast as it comes;
    /// false when the system has no room for another, so that the accepting pauses rather than spins.
    bool take_all(int listener) {
        static std::atomic<uint64_t> refusals = 0;
        for (;;) {
            const int socket = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (socket >= 0) {
                take(socket);
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return true;
            if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO)
                continue;
            if (const uint64_t count = ++refusals; std::has_single_bit(count))
                QZ_LOG(kWarn) << "cannot accept a connection (" << count << " times): " << std::strerror(errno);
            return false;
        }
    }
};

HttpsListener::HttpsListener(const HostIdentity& identity, ConnectionLimits limits, Admission admit, Handler handler)
    : m_impl(std::make_unique<Impl>(identity, limits, std::move(admit), std::move(handler))) {}

HttpsListener::~HttpsListener() {
    stop();
    std::unique_lock lock(m_impl->mutex);
    m_impl->all_closed.wait(lock, [&] { return m_impl->open.empty(); });
}

bool HttpsListener::bind(uint16_t port) {
    if (!m_impl->context || !m_impl->wake_read)
        return false;
    // Any free port is one that is free on both addresses.
    for (int attempt = 0; attempt < (port == 0 ? 16 : 1); ++attempt) {
        platform::Descriptor ipv4 = listening_socket(AF_INET, port);
        const uint16_t bound = ipv4 ? port_of(ipv4.get()) : 0;
        if (bound == 0)
            return false;
        platform::Descriptor ipv6 = listening_socket(AF_INET6, bound);
        const int why = errno;
        if (!ipv6 && port == 0 && why == EADDRINUSE)
            continue;
        // A machine without IPv6 has no ::1 for anyone to take. Where someone holds the port there already, the host
        // serves all the same: its pages reach it at 127.0.0.1, and a page sent to the other program at ::1 meets no
        // certificate that its browser trusts, so it learns that the host does not answer and gives away nothing.
        if (!ipv6 && why != EAFNOSUPPORT && why != EADDRNOTAVAIL)
            QZ_LOG(kWarn) << "port " << bound << " of ::1 is held by another program: " << std::strerror(why);
        m_impl->port = bound;
        m_impl->listeners.clear();
        m_impl->listeners.push_back(std::move(ipv4));
        if (ipv6)
            m_impl->listeners.push_back(std::move(ipv6));
        return true;
    }
    return false;
}

uint16_t HttpsListener::port() const {
    return m_impl->port;
}

void HttpsListener::serve() {
    Impl& impl = *m_impl;
    bool pausing = false;
    for (;;) {
        std::vector<pollfd> watched = {{impl.wake_read.get(), POLLIN, 0}};
        {
            const std::lock_guard lock(impl.mutex);
            if (impl.stopping || impl.listeners.empty())
                break;
            if (!pausing)
                for (const platform::Descriptor& listener : impl.listeners)
                    watched.push_back({listener.get(), POLLIN, 0});
        }
        const int timeout = pausing ? static_cast<int>(kAcceptPause.count()) : -1;
        if (TEMP_FAILURE_RETRY(poll(watched.data(), watched.size(), timeout)) < 0 || watched[0].revents != 0)
            break;
        pausing = false;
        for (size_t i = 1; i < watched.size(); ++i)
            if (watched[i].revents != 0 && !impl.take_all(watched[i].fd))
                pausing = true;
    }
    const std::lock_guard lock(impl.mutex);
    impl.listeners.clear();
    // What is in hand ends: a connection that waits to be read gives up at once.
    for (const auto& [socket, connection] : impl.open)
        shutdown(socket, SHUT_RDWR);
}

void HttpsListener::stop() {
    {
        const std::lock_guard lock(m_impl->mutex);
        m_impl->stopping = true;
    }
    if (m_impl->wake_write)
        (void)!write(m_impl->wake_write.get(), "x", 1);
}

}  // namespace web
