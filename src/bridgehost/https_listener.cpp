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
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "common/log.h"
#include "platform/descriptor.h"
#include "platform/text.h"
#include "tcp_peer.h"

namespace web {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBacklog = 64;

template <typename T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, decltype([](T* p) { Free(p); })>;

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
        default: return "Error";
    }
}

/// Waits until the TLS connection can go on as `error` asks, at most until the deadline.
bool wait_for(SSL* ssl, int error, Clock::time_point deadline) {
    if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
        return false;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
        return false;
    pollfd watched{SSL_get_fd(ssl), static_cast<short>(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
    return TEMP_FAILURE_RETRY(poll(&watched, 1, static_cast<int>(std::min<long>(left, 60'000)))) > 0;
}

bool accept_tls(SSL* ssl, Clock::time_point deadline) {
    for (;;) {
        const int done = SSL_accept(ssl);
        if (done == 1)
            return true;
        if (!wait_for(ssl, SSL_get_error(ssl, done), deadline))
            return false;
    }
}

/// Appends what comes, at most `most` bytes; false at the end of the stream, on an error or at the deadline.
bool read_some(SSL* ssl, std::string& into, size_t most, Clock::time_point deadline) {
    char buffer[16 << 10];
    for (;;) {
        const int got = SSL_read(ssl, buffer, static_cast<int>(std::min(sizeof buffer, most)));
        if (got > 0) {
            into.append(buffer, static_cast<size_t>(got));
            return true;
        }
        if (!wait_for(ssl, SSL_get_error(ssl, got), deadline))
            return false;
    }
}

bool write_all(SSL* ssl, std::string_view bytes, Clock::time_point deadline) {
    while (!bytes.empty()) {
        const int put = SSL_write(ssl, bytes.data(), static_cast<int>(std::min<size_t>(bytes.size(), 1 << 20)));
        if (put > 0)
            bytes.remove_prefix(static_cast<size_t>(put));
        else if (!wait_for(ssl, SSL_get_error(ssl, put), deadline))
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

/// Reads the request line and the headers; false for anything that is no request of the form the host serves.
bool parse_head(std::string_view head, HttpRequest& request) {
    const size_t line_end = head.find("\r\n");
    const std::string_view line = head.substr(0, line_end);
    const size_t first = line.find(' ');
    const size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second == std::string_view::npos || !line.substr(second + 1).starts_with("HTTP/1."))
        return false;
    request.method = std::string(line.substr(0, first));
    request.path = std::string(line.substr(first + 1, second - first - 1));
    for (size_t at = line_end + 2; at < head.size();) {
        const size_t end = std::min(head.find("\r\n", at), head.size());
        const std::string_view field = head.substr(at, end - at);
        at = end + 2;
        const size_t colon = field.find(':');
        if (colon == std::string_view::npos || colon == 0)
            return false;
        request.headers[platform::ascii_lower(field.substr(0, colon))] =
            std::string(platform::trimmed(field.substr(colon + 1)));
    }
    return true;
}

std::optional<size_t> content_length(const HttpRequest& request) {
    const std::string text = request.header("content-length");
    if (text.empty())
        return 0;
    if (text.size() > 12 || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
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

}  // namespace

std::string HttpRequest::header(const std::string& name) const {
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

struct HttpsListener::Impl {
    ConnectionLimits limits;
    Handler handler;
    Owned<SSL_CTX, SSL_CTX_free> context;
    platform::Descriptor listener;
    uint16_t port = 0;
    platform::Descriptor wake_read, wake_write;

    std::mutex mutex;
    std::condition_variable all_closed;
    std::set<int> open;
    bool stopping = false;

    Impl(const HostIdentity& identity, ConnectionLimits l, Handler h) : limits(l), handler(std::move(h)) {
        // A page that goes away while its answer is written must not end the host.
        signal(SIGPIPE, SIG_IGN);
        context.reset(SSL_CTX_new(TLS_server_method()));
        const Owned<BIO, BIO_free_all> certificate_text(
            BIO_new_mem_buf(identity.certificate_pem.data(), static_cast<int>(identity.certificate_pem.size())));
        const Owned<BIO, BIO_free_all> key_text(
            BIO_new_mem_buf(identity.key_pem.data(), static_cast<int>(identity.key_pem.size())));
        const Owned<X509, X509_free> certificate(PEM_read_bio_X509(certificate_text.get(), nullptr, nullptr, nullptr));
        const Owned<EVP_PKEY, EVP_PKEY_free> key(PEM_read_bio_PrivateKey(key_text.get(), nullptr, nullptr, nullptr));
        if (!context || !certificate || !key || SSL_CTX_use_certificate(context.get(), certificate.get()) != 1 ||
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
    bool from_owner(int socket) const {
        sockaddr_in peer{}, local{};
        socklen_t peer_size = sizeof peer, local_size = sizeof local;
        if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0 || peer.sin_family != AF_INET ||
            getsockname(socket, reinterpret_cast<sockaddr*>(&local), &local_size) != 0 || local.sin_family != AF_INET)
            return false;
        const auto uid = loopback_peer_uid(peer, local);
        return uid && *uid == geteuid();
    }

    void serve_connection(int socket) {
        serve_request(socket);
        // Nothing of this object is used after this: the listener may go as soon as the last connection is closed.
        const std::lock_guard lock(mutex);
        open.erase(socket);
        close(socket);
        all_closed.notify_all();
    }

    void serve_request(int socket) {
        const Clock::time_point accepted = Clock::now();
        const Owned<SSL, SSL_free> ssl(SSL_new(context.get()));
        HttpRequest request;
        HttpResponse response;
        std::string text;
        size_t head_end = std::string::npos;
        bool answer = false;
        // A request refused before it was read to its end may still be arriving.
        bool unread = true;
        if (ssl && SSL_set_fd(ssl.get(), socket) == 1 && accept_tls(ssl.get(), accepted + limits.headers)) {
            while ((head_end = text.find("\r\n\r\n")) == std::string::npos && text.size() <= limits.largest_headers &&
                   read_some(ssl.get(), text, limits.largest_headers + 1 - text.size(), accepted + limits.headers))
                ;
            if (head_end == std::string::npos) {
                response.status = 431;
                answer = text.size() > limits.largest_headers;
            } else if (!parse_head(std::string_view(text).substr(0, head_end), request) ||
                       !request.header("transfer-encoding").empty()) {
                response.status = 400;
                answer = true;
            } else if (const auto length = content_length(request); !length || *length > limits.largest_body) {
                response.status = length ? 413 : 400;
                answer = true;
            } else {
                const Clock::time_point body_deadline = Clock::now() + limits.body;
                request.body = text.substr(head_end + 4);
                while (request.body.size() < *length &&
                       read_some(ssl.get(), request.body, *length - request.body.size(), body_deadline))
                    ;
                if (request.body.size() == *length) {
                    handler(request, response);
                    answer = true;
                    unread = false;
                }
            }
        }
        if (answer && write_all(ssl.get(), answer_text(response), Clock::now() + limits.answer)) {
            SSL_shutdown(ssl.get());
            if (unread)
                drain(socket);
        }
    }

    void take(int socket) {
        // Another user's process learns nothing, not even that a host is here.
        if (!from_owner(socket)) {
            close(socket);
            return;
        }
        const std::lock_guard lock(mutex);
        if (stopping || open.size() >= limits.connections) {
            close(socket);
            return;
        }
        open.insert(socket);
        try {
            std::thread(&Impl::serve_connection, this, socket).detach();
        } catch (const std::system_error& error) {
            QZ_LOG(kError) << "no thread for a connection: " << error.what();
            open.erase(socket);
            close(socket);
        }
    }
};

HttpsListener::HttpsListener(const HostIdentity& identity, ConnectionLimits limits, Handler handler)
    : m_impl(std::make_unique<Impl>(identity, limits, std::move(handler))) {}

HttpsListener::~HttpsListener() {
    stop();
    std::unique_lock lock(m_impl->mutex);
    m_impl->all_closed.wait(lock, [&] { return m_impl->open.empty(); });
}

bool HttpsListener::bind(uint16_t port) {
    if (!m_impl->context || !m_impl->wake_read)
        return false;
    platform::Descriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    const int reuse = 1;
    sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(INADDR_LOOPBACK)}};
    socklen_t size = sizeof address;
    if (!socket || setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0 ||
        ::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(socket.get(), kBacklog) != 0 ||
        getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return false;
    m_impl->port = ntohs(address.sin_port);
    m_impl->listener = std::move(socket);
    return true;
}

uint16_t HttpsListener::port() const {
    return m_impl->port;
}

void HttpsListener::serve() {
    Impl& impl = *m_impl;
    for (;;) {
        {
            const std::lock_guard lock(impl.mutex);
            if (impl.stopping || !impl.listener)
                break;
        }
        pollfd watched[] = {{impl.listener.get(), POLLIN, 0}, {impl.wake_read.get(), POLLIN, 0}};
        if (TEMP_FAILURE_RETRY(poll(watched, 2, -1)) < 0 || watched[1].revents != 0)
            break;
        // Every connection that waits is taken, so that a burst of them is looked at as fast as it comes.
        for (;;) {
            const int socket = accept4(impl.listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (socket < 0)
                break;
            impl.take(socket);
        }
    }
    const std::lock_guard lock(impl.mutex);
    impl.listener = {};
    // What is in hand ends: a connection that waits to be read gives up at once.
    for (const int socket : impl.open)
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
