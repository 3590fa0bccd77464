#include "bridgehost/bridge_server.h"

#include <gmock/gmock.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <span>
#include <thread>
#include <tuple>

#include "common/json.h"
#include "common/log.h"
#include "platform/descriptor.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "support/files.h"
#include "support/home.h"
#include "support/wait.h"

namespace {

using testing::HasSubstr;

constexpr char kSite[] = "https://sign.example.com";
constexpr char kOtherSite[] = "https://other.example.com";

/// A control that repeats what it is given, and raises an event when asked.
class EchoControl final : public web::PageControl {
public:
    explicit EchoControl(std::shared_ptr<web::EventSink> sink) : m_sink(std::move(sink)) {}

    std::span<const web::Method> methods() const override { return kMethods; }
    std::span<const std::string_view> events() const override { return kEvents; }
    web::Value call(size_t index, std::span<const web::Value> arguments) override {
        if (index == 0) {
            const auto& text = std::get<web::Text>(arguments[0]);
            return web::Value(web::Text(text ? "got " + *text : "got null"));
        }
        m_sink->raise("ping", {arguments[0]});
        return web::Value(web::number_of(arguments[0]) + 1);
    }

private:
    static constexpr std::string_view kEvents[] = {"ping"};
    inline static const web::Method kMethods[] = {{"echo", {web::Kind::kString}, web::Kind::kString},
                                                  {"ping", {web::Kind::kLong}, web::Kind::kLong}};
    std::shared_ptr<web::EventSink> m_sink;
};

/// The host's identity in the test's home, made at the first call as the host makes it at its first start.
web::HostIdentity identity() {
    return web::host_identity(support::home() / "identity");
}

class Bridge : public testing::Test {
protected:
    Bridge() : m_server(settings(), identity(), factory()) {
        EXPECT_TRUE(m_server.bind());
        m_thread = std::thread([this] { m_server.serve(); });
    }
    ~Bridge() override {
        m_server.stop();
        m_thread.join();
    }

    static web::BridgeSettings settings() {
        web::BridgeSettings settings;
        settings.port = 0;
        settings.origins = {kSite, kOtherSite};
        return settings;
    }
    static web::ControlFactory factory() {
        return [](const std::string& name, std::shared_ptr<web::EventSink> sink) -> std::unique_ptr<web::PageControl> {
            return name == "Echo" ? std::make_unique<EchoControl>(std::move(sink)) : nullptr;
        };
    }

    struct Answer {
        int status = 0;
        Json::Value body;
    };
    Answer post(const std::string& path, const std::string& body, const std::string& origin = kSite,
                const std::string& host = {}) {
        httplib::Headers headers{{"Host", host.empty() ? "127.0.0.1:" + std::to_string(m_server.port()) : host}};
        if (!origin.empty())
            headers.emplace("Origin", origin);
        // A client for each request, as tests make some at the same time. It trusts the host's certificate alone.
        httplib::SSLClient client("127.0.0.1", m_server.port());
        client.set_ca_cert_path(identity().certificate_file.c_str());
        client.enable_server_certificate_verification(true);
        client.set_read_timeout(30, 0);
        const auto result = client.Post(path, headers, body, "text/plain");
        return {result ? result->status : 0,
                result ? json::read_utf8(result->body).value_or(Json::Value()) : Json::Value()};
    }
    std::string create(const std::string& origin = kSite) {
        return post("/create", R"({"class":"Echo"})", origin).body["token"].asString();
    }
    Answer call(const std::string& token, const std::string& method, const std::string& arguments,
                const std::string& origin = kSite) {
        return post("/call",
                    R"({"token":")" + token + R"(","method":")" + method + R"(","arguments":)" + arguments + "}",
                    origin);
    }

    web::BridgeServer m_server;
    std::thread m_thread;
};

TEST_F(Bridge, AStopBeforeItServesIsNotLost) {
    web::BridgeServer early(settings(), identity(), factory());
    ASSERT_TRUE(early.bind());
    early.stop();
    early.serve();

    web::BridgeServer racing(settings(), identity(), factory());
    ASSERT_TRUE(racing.bind());
    std::thread serving([&] { racing.serve(); });
    racing.stop();
    serving.join();
}

TEST_F(Bridge, AnswersOnlyListedOriginsThatNameThisHost) {
    const std::string port = std::to_string(m_server.port());
    const struct {
        const char* name;
        std::string origin;
        std::string host;
        int status;
    } cases[] = {
        {"listed", kSite, {}, 200},
        {"listed, by name", kSite, "localhost:" + port, 200},
        {"no origin", "", {}, 403},
        {"sandboxed or local file", "null", {}, 403},
        {"another site", "https://evil.example.com", {}, 403},
        {"a site that differs only in its port", std::string(kSite) + ":444", {}, 403},
        {"a rebound name", kSite, "evil.example.com:" + port, 403},
        {"another port", kSite, "127.0.0.1:1", 403},
    };
    for (const auto& c : cases)
        EXPECT_EQ(post("/create", R"({"class":"Echo"})", c.origin, c.host).status, c.status) << c.name;
    EXPECT_THAT(post("/create", R"({"class":"Echo"})", "https://evil.example.com").body["error"].asString(),
                HasSubstr("not listed"));
    EXPECT_THAT(post("/create", R"({"class":"Echo"})", "null").body["error"].asString(), HasSubstr("not listed"))
        << "a page without a site of its own can read why";
}

TEST_F(Bridge, ASiteThatKeepsBeingRefusedCannotFillTheLog) {
    QZLog log;
    ASSERT_TRUE(log.open(support::home() / "host.log"));
    log.make_current();
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(post("/create", R"({"class":"Echo"})", "https://evil.example.com").status, 403);
    const std::string text = support::read_log(support::home() / "host.log");
    size_t lines = 0;
    for (size_t at = text.find("refused"); at != std::string::npos; at = text.find("refused", at + 1))
        ++lines;
    EXPECT_GE(lines, 1u) << "a refusal is told";
    EXPECT_LE(lines, 10u);
}

/// Connections of another user's process to the port: how many of them the host closed without a byte within
/// `patience` of the last one's connecting, while the child held them all open.
constexpr int kMostConnections = 128;

int closed_for_another_user(uint16_t port, int connections, std::chrono::seconds patience) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        // Only calls that are safe after a fork, as the server's threads do not come along.
        // No allocation either: another thread may have held the allocator's lock at the fork.
        int closed = 0;
        int sockets[kMostConnections];
        int made = 0;
        if (setgid(65534) == 0 && setuid(65534) == 0)
            for (int i = 0; i < std::min(connections, kMostConnections); ++i) {
                sockaddr_in address{
                    .sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(INADDR_LOOPBACK)}};
                const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
                if (socket >= 0 && connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
                    sockets[made++] = socket;
            }
        // One deadline for all, shorter than the time that the host gives a request.
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long deadline_ms = now.tv_sec * 1000 + now.tv_nsec / 1'000'000 + patience.count() * 1000;
        for (const int socket : std::span(sockets, made)) {
            clock_gettime(CLOCK_MONOTONIC, &now);
            const long left = std::max(0L, deadline_ms - (now.tv_sec * 1000 + now.tv_nsec / 1'000'000));
            pollfd watched{socket, POLLIN, 0};
            char byte = 0;
            if (poll(&watched, 1, static_cast<int>(left)) == 1 && read(socket, &byte, 1) == 0)
                ++closed;
        }
        (void)!write(pipe_ends[1], &closed, sizeof closed);
        _exit(0);
    }
    close(pipe_ends[1]);
    int closed = -1;
    (void)!read(pipe_ends[0], &closed, sizeof closed);
    close(pipe_ends[0]);
    waitpid(child, nullptr, 0);
    return closed;
}

TEST_F(Bridge, ClosesConnectionsOfOtherUsersUnreadAndServesItsOwnMeanwhile) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can make a process of another user";
    constexpr int kConnections = 100;
    // The host closes each at once; had it waited for their requests, the child would see none closed within this.
    std::atomic<int> closed = -1;
    std::thread other_user(
        [&] { closed = closed_for_another_user(m_server.port(), kConnections, std::chrono::seconds(3)); });

    // Meanwhile one page holds many long polls, and another page of this user is answered all the same.
    const std::string polling = create();
    const std::string other = create(kOtherSite);
    std::vector<std::thread> polls;
    std::atomic<int> answered = 0;
    for (int i = 0; i < 64; ++i)
        polls.emplace_back([&] {
            post("/events", R"({"token":")" + polling + R"("})");
            ++answered;
        });
    std::chrono::steady_clock::duration slowest{};
    for (int i = 0; i < 10; ++i) {
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_EQ(call(other, "echo", R"(["x"])", kOtherSite).body["result"], "got x");
        slowest = std::max(slowest, std::chrono::steady_clock::now() - asked);
    }
    // Generous, so that a loaded machine does not fail it; a host held by the polls took 19 s.
    EXPECT_LT(slowest, std::chrono::seconds(5));
    RecordProperty("slowest_answer_us",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(slowest).count()));
    // Each poll of the page ended the one before; only the last one waits.
    EXPECT_TRUE(support::wait_until([&] { return answered == 63; }));
    EXPECT_EQ(answered, 63);
    other_user.join();
    EXPECT_EQ(closed, kConnections);
    EXPECT_EQ(post("/release", R"({"token":")" + polling + R"("})").status, 200);
    for (std::thread& poll : polls)
        poll.join();
}

/// Connects to the port and hangs up `times` times as another user; each connection leaves an entry in the kernel's
/// socket tables for a minute.
pid_t flood_of_another_user(uint16_t port, int times) {
    const pid_t child = fork();
    if (child != 0)
        return child;
    if (setgid(65534) != 0 || setuid(65534) != 0)
        _exit(1);
    for (int i = 0; i < times; ++i) {
        sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(INADDR_LOOPBACK)}};
        const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
        if (socket >= 0)
            (void)!connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        close(socket);
    }
    _exit(0);
}

// A measurement, not part of the quick run: build/bin/web_host_test --gtest_also_run_disabled_tests
// --gtest_filter='*Flood*' as root. It prints how long the owner's calls take while another user floods the port.
TEST_F(Bridge, DISABLED_MeasureTheOwnersCallsDuringAConnectFloodOfAnotherUser) {
    const std::string page = create();
    const auto measure = [&](const char* when) {
        std::vector<std::chrono::microseconds> taken;
        for (int i = 0; i < 200; ++i) {
            const auto asked = std::chrono::steady_clock::now();
            EXPECT_EQ(call(page, "echo", R"(["x"])").body["result"], "got x");
            taken.push_back(
                std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - asked));
        }
        std::ranges::sort(taken);
        std::ifstream table("/proc/net/tcp");
        const auto entries = std::count(std::istreambuf_iterator<char>(table), {}, '\n');
        std::printf("%s: median %ld us, 95th %ld us, slowest %ld us; %ld lines in /proc/net/tcp\n", when,
                    long(taken[100].count()), long(taken[190].count()), long(taken.back().count()), long(entries));
        std::fflush(stdout);
    };
    measure("quiet");
    // The table fills, and then the owner calls while the flood goes on. Ports run out at some 28,000.
    waitpid(flood_of_another_user(m_server.port(), 12000), nullptr, 0);
    const pid_t flooder = flood_of_another_user(m_server.port(), 8000);
    measure("flood");
    waitpid(flooder, nullptr, 0);
}

/// Keeps SIGPIPE from this thread while the test writes to a connection that the host may have closed: the process
/// as a whole keeps it, so that the host's own writes are tried with it.
class NoSigpipeHere {
public:
    NoSigpipeHere() {
        sigset_t pipe_signal;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_signal, &m_before);
    }
    ~NoSigpipeHere() {
        sigset_t pipe_signal;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        const timespec none{};
        while (sigtimedwait(&pipe_signal, nullptr, &none) == SIGPIPE)
            ;
        pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
    }

private:
    sigset_t m_before{};
};

/// The status line of the answer to a request sent as it stands over TLS on a connected socket; empty when none came.
std::string status_over(int socket, const std::string& request) {
    const NoSigpipeHere quiet;
    const std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    const std::unique_ptr<SSL, decltype(&SSL_free)> tls(SSL_new(context.get()), SSL_free);
    char answer[256] = {};
    if (SSL_set_fd(tls.get(), socket) == 1 && SSL_connect(tls.get()) == 1 &&
        SSL_write(tls.get(), request.data(), static_cast<int>(request.size())) == static_cast<int>(request.size()))
        (void)SSL_read(tls.get(), answer, sizeof answer - 1);
    const std::string text = answer;
    return text.substr(0, text.find("\r\n"));
}

/// The status line of a request sent as it stands over TLS, through an IPv6 socket (as some programs reach IPv4
/// addresses) or an IPv4 one.
std::string status_of_raw_request(uint16_t port, const std::string& request, bool over_ipv6 = false) {
    sockaddr_in6 address6{.sin6_family = AF_INET6, .sin6_port = htons(port)};
    inet_pton(AF_INET6, "::ffff:127.0.0.1", &address6.sin6_addr);
    sockaddr_in address4{.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(INADDR_LOOPBACK)}};
    const platform::Descriptor socket(::socket(over_ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const auto* address =
        over_ipv6 ? reinterpret_cast<const sockaddr*>(&address6) : reinterpret_cast<const sockaddr*>(&address4);
    if (!socket || connect(socket.get(), address, over_ipv6 ? sizeof address6 : sizeof address4) != 0)
        return "no connection";
    return status_over(socket.get(), request);
}

/// Whether the host closes a connection of this user that never brings its request, within `patience`.
bool closes_a_silent_connection(uint16_t port, std::chrono::seconds patience) {
    sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(INADDR_LOOPBACK)}};
    const platform::Descriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket || connect(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return false;
    pollfd watched{socket.get(), POLLIN, 0};
    char byte = 0;
    return poll(&watched, 1, static_cast<int>(patience.count() * 1000)) == 1 && read(socket.get(), &byte, 1) == 0;
}

TEST_F(Bridge, ASlowConnectionOfItsOwnUserIsClosedAtItsDeadline) {
    // The host waits five seconds for a request; without a deadline it would wait for ever.
    EXPECT_TRUE(closes_a_silent_connection(m_server.port(), std::chrono::seconds(30)));
}

TEST_F(Bridge, KnowsItsUserAlsoBehindAnIpv6Socket) {
    const std::string body = R"({"class":"Echo"})";
    const std::string request = "POST /create HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(m_server.port()) +
                                "\r\nOrigin: " + kSite +
                                "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
                                "\r\nConnection: close\r\n\r\n" + body;
    EXPECT_EQ(status_of_raw_request(m_server.port(), request, true), "HTTP/1.1 200 OK");
}

/// The descriptor that a forked child sends over the first end of `ends` (none when it sends none); waits for the
/// child.
platform::Descriptor descriptor_from(int ends[2], pid_t child) {
    close(ends[1]);
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    char byte = 0;
    iovec data{&byte, 1};
    msghdr message{.msg_iov = &data, .msg_iovlen = 1, .msg_control = control, .msg_controllen = sizeof control};
    int received = -1;
    if (recvmsg(ends[0], &message, 0) == 1 && CMSG_FIRSTHDR(&message) != nullptr)
        memcpy(&received, CMSG_DATA(CMSG_FIRSTHDR(&message)), sizeof received);
    close(ends[0]);
    waitpid(child, nullptr, 0);
    return platform::Descriptor(received);
}

/// A TCP socket that a process of another user made and bound to `local`, sharing that end with this user's sockets.
platform::Descriptor socket_of_another_user(const sockaddr_in& local) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        const int reuse = 1;
        const int made = setgid(65534) == 0 && setuid(65534) == 0 ? ::socket(AF_INET, SOCK_STREAM, 0) : -1;
        if (made >= 0 && setsockopt(made, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) == 0 &&
            bind(made, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0) {
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
            char byte = 0;
            iovec data{&byte, 1};
            msghdr message{.msg_iov = &data, .msg_iovlen = 1, .msg_control = control, .msg_controllen = sizeof control};
            cmsghdr* rights = CMSG_FIRSTHDR(&message);
            rights->cmsg_level = SOL_SOCKET;
            rights->cmsg_type = SCM_RIGHTS;
            rights->cmsg_len = CMSG_LEN(sizeof(int));
            memcpy(CMSG_DATA(rights), &made, sizeof made);
            (void)!sendmsg(ends[1], &message, 0);
        }
        _exit(0);
    }
    return descriptor_from(ends, child);
}

TEST_F(Bridge, AnotherUserSharingTheLocalEndOfAConnectionOfItsOwnIsStillRefused) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can make a process of another user";
    // Another loopback address on the host's port, which a program of this user may be led to reach.
    const int reuse = 1;
    sockaddr_in elsewhere{.sin_family = AF_INET, .sin_port = htons(m_server.port()), .sin_addr = {}};
    inet_pton(AF_INET, "127.0.0.2", &elsewhere.sin_addr);
    const platform::Descriptor decoy(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_TRUE(decoy);
    setsockopt(decoy.get(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    ASSERT_EQ(bind(decoy.get(), reinterpret_cast<const sockaddr*>(&elsewhere), sizeof elsewhere), 0);
    ASSERT_EQ(listen(decoy.get(), 64), 0);
    const sockaddr_in host{
        .sin_family = AF_INET, .sin_port = htons(m_server.port()), .sin_addr = {htonl(INADDR_LOOPBACK)}};
    const std::string request = "POST /create HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(m_server.port()) +
                                "\r\nOrigin: " + kSite + "\r\nContent-Length: 16\r\n\r\n{\"class\":\"Echo\"}";
    // The kernel lists the two sockets of one local end in an order of its own: try often enough that either comes
    // first.
    for (int i = 0; i < 16; ++i) {
        const platform::Descriptor own(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in local{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {htonl(INADDR_LOOPBACK)}};
        socklen_t size = sizeof local;
        ASSERT_TRUE(own);
        setsockopt(own.get(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
        ASSERT_EQ(bind(own.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local), 0);
        ASSERT_EQ(connect(own.get(), reinterpret_cast<const sockaddr*>(&elsewhere), sizeof elsewhere), 0);
        ASSERT_EQ(getsockname(own.get(), reinterpret_cast<sockaddr*>(&local), &size), 0);

        const platform::Descriptor theirs = socket_of_another_user(local);
        ASSERT_TRUE(theirs) << "another user's socket on the same local end";
        ASSERT_EQ(connect(theirs.get(), reinterpret_cast<const sockaddr*>(&host), sizeof host), 0);
        EXPECT_EQ(status_over(theirs.get(), request), "") << "try " << i;
    }
}

TEST_F(Bridge, RequestsOfAnotherFormOrSizeAreRefused) {
    const std::string head =
        "POST /create HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(m_server.port()) + "\r\nOrigin: " + kSite + "\r\n";
    const std::string body = R"({"class":"Echo"})";
    const struct {
        const char* name;
        std::string request;
        const char* status;
    } cases[] = {
        {"as it should be", head + "Content-Length: 16\r\n\r\n" + body, "HTTP/1.1 200 OK"},
        {"chunked", head + "Transfer-Encoding: chunked\r\n\r\n10\r\n" + body + "\r\n0\r\n\r\n",
         "HTTP/1.1 400 Bad Request"},
        {"a length that is no number", head + "Content-Length: 1e3\r\n\r\n" + body, "HTTP/1.1 400 Bad Request"},
        {"a body too large", head + "Content-Length: 99999999999\r\n\r\n", "HTTP/1.1 413 Payload Too Large"},
        {"headers too large", head + "X: " + std::string(20000, 'x') + "\r\n\r\n",
         "HTTP/1.1 431 Request Header Fields Too Large"},
        {"a header without a name", head + ": x\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"no request line", "hello\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"another path", "POST /other" + head.substr(12) + "Content-Length: 16\r\n\r\n" + body,
         "HTTP/1.1 404 Not Found"},
        // Whatever two readers may read two ways is refused, and at once: none of these waits for a deadline.
        {"two lengths", head + "Content-Length: 16\r\nContent-Length: 0\r\n\r\n" + body, "HTTP/1.1 400 Bad Request"},
        {"two hosts", head + "Host: evil.example.com\r\nContent-Length: 16\r\n\r\n" + body, "HTTP/1.1 400 Bad Request"},
        {"two origins", head + "Origin: " + kOtherSite + "\r\nContent-Length: 16\r\n\r\n" + body,
         "HTTP/1.1 400 Bad Request"},
        {"bytes after the body", head + "Content-Length: 16\r\n\r\n" + body + "x", "HTTP/1.1 400 Bad Request"},
        {"two requests in one write",
         head + "Content-Length: 16\r\n\r\n" + body + head + "Content-Length: 16\r\n\r\n" + body,
         "HTTP/1.1 400 Bad Request"},
        {"lines that end in a bare LF",
         "POST /create HTTP/1.1\nHost: 127.0.0.1:" + std::to_string(m_server.port()) + "\nOrigin: " + kSite +
             "\nContent-Length: 16\n\n" + body,
         "HTTP/1.1 400 Bad Request"},
        {"one line that ends in a bare LF", head + "Content-Length: 16\n\r\n" + body, "HTTP/1.1 400 Bad Request"},
        {"a bare CR", head + "X: a\rb\r\nContent-Length: 16\r\n\r\n" + body, "HTTP/1.1 400 Bad Request"},
        {"another version", "POST /create HTTP/1.9xyz" + head.substr(21) + "Content-Length: 16\r\n\r\n" + body,
         "HTTP/1.1 400 Bad Request"},
        {"HTTP/2 in words", "POST /create HTTP/2.0" + head.substr(21) + "Content-Length: 16\r\n\r\n" + body,
         "HTTP/1.1 400 Bad Request"},
        {"a NUL", head + "X: a" + std::string(1, '\0') + "b\r\nContent-Length: 16\r\n\r\n" + body,
         "HTTP/1.1 400 Bad Request"},
        {"a folded line", head + "X: a\r\n b\r\nContent-Length: 16\r\n\r\n" + body, "HTTP/1.1 400 Bad Request"},
        {"a space before the colon", head + "Content-Length : 16\r\n\r\n" + body, "HTTP/1.1 400 Bad Request"},
        {"a length with a sign", head + "Content-Length: +16\r\n\r\n" + body, "HTTP/1.1 400 Bad Request"},
        {"two spaces in the request line",
         "POST  /create HTTP/1.1" + head.substr(21) + "Content-Length: 16\r\n\r\n" + body, "HTTP/1.1 400 Bad Request"},
        {"a target that is no path",
         "POST http://127.0.0.1/create HTTP/1.1" + head.substr(21) + "Content-Length: 16\r\n\r\n" + body,
         "HTTP/1.1 400 Bad Request"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(status_of_raw_request(m_server.port(), c.request), c.status) << c.name;
}

/// A TLS connection to the host over which a test writes what it likes, a little at a time.
class RawConnection {
public:
    explicit RawConnection(uint16_t port, int family = AF_INET)
        : m_socket(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0)),
          m_context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free),
          m_tls(SSL_new(m_context.get()), SSL_free) {
        sockaddr_in address4{.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(INADDR_LOOPBACK)}};
        sockaddr_in6 address6{.sin6_family = AF_INET6, .sin6_port = htons(port), .sin6_addr = in6addr_loopback};
        const auto* address = family == AF_INET ? reinterpret_cast<const sockaddr*>(&address4)
                                                : reinterpret_cast<const sockaddr*>(&address6);
        m_open = m_socket &&
                 connect(m_socket.get(), address, family == AF_INET ? sizeof address4 : sizeof address6) == 0 &&
                 SSL_set_fd(m_tls.get(), m_socket.get()) == 1 && SSL_connect(m_tls.get()) == 1;
    }

    bool send(const std::string& bytes) {
        const NoSigpipeHere quiet;
        return m_open &&
               SSL_write(m_tls.get(), bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
    }
    /// The status line of the answer; empty when the host closed without one.
    std::string status() {
        char answer[256] = {};
        if (m_open)
            (void)SSL_read(m_tls.get(), answer, sizeof answer - 1);
        const std::string text = answer;
        return text.substr(0, text.find("\r\n"));
    }
    int socket() const { return m_socket.get(); }

private:
    platform::Descriptor m_socket;
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> m_context;
    std::unique_ptr<SSL, decltype(&SSL_free)> m_tls;
    bool m_open = false;
};

std::string head_of(uint16_t port, const std::string& origin, size_t length, const std::string& path = "/create") {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nOrigin: " + origin +
           "\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

TEST_F(Bridge, DecidesFromTheHeadersBeforeItReadsABody) {
    // Each announces a body that never comes: an answer at all shows that the host did not wait for it.
    RawConnection unlisted(m_server.port());
    ASSERT_TRUE(unlisted.send(head_of(m_server.port(), "https://evil.example.com", 60 << 20)));
    EXPECT_EQ(unlisted.status(), "HTTP/1.1 403 Forbidden");

    RawConnection elsewhere(m_server.port());
    ASSERT_TRUE(elsewhere.send("POST /create HTTP/1.1\r\nHost: sign.example.com\r\nOrigin: " + std::string(kSite) +
                               "\r\nContent-Length: 60000000\r\n\r\n"));
    EXPECT_EQ(elsewhere.status(), "HTTP/1.1 403 Forbidden");

    RawConnection nowhere(m_server.port());
    ASSERT_TRUE(nowhere.send(head_of(m_server.port(), kSite, 60 << 20, "/nothing")));
    EXPECT_EQ(nowhere.status(), "HTTP/1.1 404 Not Found");
}

TEST_F(Bridge, AllBodiesInHandShareOneBudget) {
    // One page sends the largest body there may be, slowly; while it is in hand, no other body fits.
    RawConnection large(m_server.port());
    ASSERT_TRUE(large.send(head_of(m_server.port(), kSite, 64 << 20) + "{"));
    const std::string body = R"({"class":"Echo"})";
    std::string status;
    EXPECT_TRUE(support::wait_until([&] {
        RawConnection small(m_server.port());
        status = small.send(head_of(m_server.port(), kSite, body.size()) + body) ? small.status() : "";
        return status != "HTTP/1.1 200 OK";
    }));
    EXPECT_EQ(status, "HTTP/1.1 503 Service Unavailable");
    // Once it has gone, there is room again.
    shutdown(large.socket(), SHUT_RDWR);
    EXPECT_TRUE(support::wait_until([&] {
        RawConnection small(m_server.port());
        return small.send(head_of(m_server.port(), kSite, body.size()) + body) && small.status() == "HTTP/1.1 200 OK";
    }));
}

TEST_F(Bridge, APageThatGoesAwayWhileItsAnswerIsWrittenEndsOnlyItsConnection) {
    // The host leaves SIGPIPE as the process was given it; were it to write with the signal, the test would end here.
    struct sigaction given {};
    ASSERT_EQ(sigaction(SIGPIPE, nullptr, &given), 0);
    EXPECT_EQ(given.sa_handler, SIG_DFL);
    const std::string token = create();
    const std::string large(4 << 20, 'x');
    for (int i = 0; i < 4; ++i) {
        RawConnection leaving(m_server.port());
        const std::string body = R"({"token":")" + token + R"(","method":"echo","arguments":[")" + large + R"("]})";
        ASSERT_TRUE(leaving.send(head_of(m_server.port(), kSite, body.size(), "/call") + body));
        // Gone before the answer: its socket is reset as soon as the host writes to it.
        const linger reset{.l_onoff = 1, .l_linger = 0};
        setsockopt(leaving.socket(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    EXPECT_EQ(call(token, "echo", R"(["x"])").body["result"], "got x");
}

TEST_F(Bridge, IdleConnectionsOfItsOwnUserDoNotShutOutAPage) {
    // As many connections as the host serves at once, each silent; the page's own comes after them all.
    std::vector<platform::Descriptor> idle;
    for (int i = 0; i < kMostConnections + 8; ++i) {
        sockaddr_in address{
            .sin_family = AF_INET, .sin_port = htons(m_server.port()), .sin_addr = {htonl(INADDR_LOOPBACK)}};
        platform::Descriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        ASSERT_EQ(connect(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        idle.push_back(std::move(socket));
    }
    const std::string token = create();
    EXPECT_EQ(token.size(), 32u);
    EXPECT_EQ(call(token, "echo", R"(["x"])").body["result"], "got x");
}

TEST_F(Bridge, AnswersOnTheIpv6LoopbackAddressToo) {
    // Were ::1 free, another user could take the port there, and "localhost" would lead a page to that user.
    const std::string body = R"({"class":"Echo"})";
    RawConnection ipv6(m_server.port(), AF_INET6);
    ASSERT_TRUE(ipv6.send("POST /create HTTP/1.1\r\nHost: [::1]:" + std::to_string(m_server.port()) +
                          "\r\nOrigin: " + kSite + "\r\nContent-Length: 16\r\n\r\n" + body));
    EXPECT_EQ(ipv6.status(), "HTTP/1.1 200 OK");
}

/// A loopback listening socket on the port, made by this user or, through a child, by another one (its owner is
/// whoever made it, wherever it goes afterwards); or one on every address of its family, IPv6 ones alone.
platform::Descriptor loopback_listener(int family, uint16_t port, bool of_another_user, bool every_address = false) {
    const auto make = [family, port, every_address] {
        const int yes = 1;
        const int made = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address4{.sin_family = AF_INET,
                             .sin_port = htons(port),
                             .sin_addr = {htonl(every_address ? INADDR_ANY : INADDR_LOOPBACK)}};
        sockaddr_in6 address6{.sin6_family = AF_INET6,
                              .sin6_port = htons(port),
                              .sin6_addr = every_address ? in6addr_any : in6addr_loopback};
        const bool bound =
            made >= 0 && (family == AF_INET || setsockopt(made, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes) == 0) &&
            (family == AF_INET ? bind(made, reinterpret_cast<const sockaddr*>(&address4), sizeof address4)
                               : bind(made, reinterpret_cast<const sockaddr*>(&address6), sizeof address6)) == 0 &&
            listen(made, 8) == 0;
        return bound ? made : -1;
    };
    if (!of_another_user)
        return platform::Descriptor(make());
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        const int made = setgid(65534) == 0 && setuid(65534) == 0 ? make() : -1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        char byte = 0;
        iovec data{&byte, 1};
        msghdr message{.msg_iov = &data, .msg_iovlen = 1, .msg_control = control, .msg_controllen = sizeof control};
        cmsghdr* rights = CMSG_FIRSTHDR(&message);
        rights->cmsg_level = SOL_SOCKET;
        rights->cmsg_type = SCM_RIGHTS;
        rights->cmsg_len = CMSG_LEN(sizeof(int));
        memcpy(CMSG_DATA(rights), &made, sizeof made);
        if (made >= 0)
            (void)!sendmsg(ends[1], &message, 0);
        _exit(0);
    }
    return descriptor_from(ends, child);
}

/// A port that nothing listens on now.
uint16_t free_port() {
    const platform::Descriptor probe = loopback_listener(AF_INET, 0, false);
    sockaddr_in address{};
    socklen_t size = sizeof address;
    getsockname(probe.get(), reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

/// The status of a request that makes a control for a page of the origin.
int create_status(uint16_t port, const std::string& origin) {
    httplib::SSLClient client("127.0.0.1", port);
    client.set_ca_cert_path(identity().certificate_file.c_str());
    client.enable_server_certificate_verification(true);
    const auto result = client.Post("/create", {{"Host", "127.0.0.1:" + std::to_string(port)}, {"Origin", origin}},
                                    R"({"class":"Echo"})", "text/plain");
    return result ? result->status : 0;
}

TEST(BridgeOrigins, AnOriginOnThisComputerIsThePagesOnlyWhileTheUserHoldsItsPortOnEveryAddressOfItsName) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can make a process of another user";
    struct Place {
        const char* name;
        bool own_ipv4, others_ipv4, own_ipv6, others_ipv6;
        // The origins of this port that are the user's pages.
        bool by_ipv4, by_ipv6, by_name;
    };
    const Place places[] = {
        {"the user's on 127.0.0.1 alone, ::1 free", true, false, false, false, true, false, false},
        {"the user's on 127.0.0.1, another user's on ::1", true, false, false, true, true, false, false},
        {"another user's on 127.0.0.1, the user's on ::1", false, true, true, false, false, true, false},
        {"the user's on both", true, false, true, false, true, true, true},
        {"nobody's", false, false, false, false, false, false, false},
    };
    web::BridgeSettings settings;
    settings.port = 0;
    std::vector<std::pair<const Place*, uint16_t>> ports;
    std::vector<platform::Descriptor> listeners;
    for (const Place& place : places) {
        const uint16_t port = free_port();
        for (const auto& [wanted, family, another] :
             {std::tuple{place.own_ipv4, AF_INET, false}, std::tuple{place.others_ipv4, AF_INET, true},
              std::tuple{place.own_ipv6, AF_INET6, false}, std::tuple{place.others_ipv6, AF_INET6, true}})
            if (wanted) {
                listeners.push_back(loopback_listener(family, port, another));
                ASSERT_TRUE(listeners.back()) << place.name;
            }
        ports.emplace_back(&place, port);
        for (const char* host : {"127.0.0.1", "[::1]", "localhost"})
            settings.origins.push_back("http://" + std::string(host) + ":" + std::to_string(port));
    }
    settings.origins.push_back(kSite);
    web::BridgeServer server(settings, identity(), [](const std::string&, std::shared_ptr<web::EventSink> sink) {
        return std::make_unique<EchoControl>(std::move(sink));
    });
    ASSERT_TRUE(server.bind());
    std::thread serving([&] { server.serve(); });
    const auto status = [&](const std::string& origin) {
        httplib::SSLClient client("127.0.0.1", server.port());
        client.set_ca_cert_path(identity().certificate_file.c_str());
        client.enable_server_certificate_verification(true);
        const auto result =
            client.Post("/create", {{"Host", "127.0.0.1:" + std::to_string(server.port())}, {"Origin", origin}},
                        R"({"class":"Echo"})", "text/plain");
        return result ? result->status : 0;
    };
    for (const auto& [place, port] : ports) {
        const std::string suffix = ":" + std::to_string(port);
        EXPECT_EQ(status("http://127.0.0.1" + suffix), place->by_ipv4 ? 200 : 403) << place->name;
        EXPECT_EQ(status("http://[::1]" + suffix), place->by_ipv6 ? 200 : 403) << place->name;
        EXPECT_EQ(status("http://localhost" + suffix), place->by_name ? 200 : 403) << place->name;
    }
    EXPECT_EQ(status(kSite), 200) << "a site elsewhere";
    server.stop();
    serving.join();
}

TEST(BridgeOrigins, AnotherUsersListenerForIpv6AloneIsNoPlaceOfAnIpv4Origin) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can make a process of another user";
    // The user's page server on 127.0.0.1, and another user's on every IPv6 address of the port, IPv6 alone: a page
    // of 127.0.0.1 comes from the user, one of ::1 or of both ("localhost") may come from the other.
    const uint16_t port = free_port();
    const platform::Descriptor own = loopback_listener(AF_INET, port, false);
    const platform::Descriptor theirs = loopback_listener(AF_INET6, port, true, true);
    ASSERT_TRUE(own && theirs);
    const std::string suffix = ":" + std::to_string(port);
    web::BridgeSettings settings;
    settings.port = 0;
    settings.origins = {"http://127.0.0.1" + suffix, "http://[::1]" + suffix, "http://localhost" + suffix};
    web::BridgeServer server(settings, identity(), [](const std::string&, std::shared_ptr<web::EventSink> sink) {
        return std::make_unique<EchoControl>(std::move(sink));
    });
    ASSERT_TRUE(server.bind());
    std::thread serving([&] { server.serve(); });
    EXPECT_EQ(create_status(server.port(), "http://127.0.0.1" + suffix), 200);
    EXPECT_EQ(create_status(server.port(), "http://[::1]" + suffix), 403);
    EXPECT_EQ(create_status(server.port(), "http://localhost" + suffix), 403);
    server.stop();
    serving.join();
}

/// A name server of the test's own that gives 127.0.0.1 for every name, and no IPv6 address, as a name of the
/// public web may be made to lead to this computer. The process sees it as its one name server from then on: the
/// system's list of name servers is replaced in the process's mount namespace, which must be one of its own. A silent
/// one answers nothing, and its askers give up only after half a minute.
class NameServerForLoopback {
public:
    explicit NameServerForLoopback(bool silent = false)
        : m_socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)), m_silent(silent) {
        // An address of the loopback net that no other test's name server takes at the same time.
        const std::string address = "127.0.0." + std::to_string(100 + getpid() % 100);
        sockaddr_in bound{.sin_family = AF_INET, .sin_port = htons(53), .sin_addr = {}};
        inet_pton(AF_INET, address.c_str(), &bound.sin_addr);
        const platform::Path list = support::home() / "resolv.conf";
        support::write_file(list, "nameserver " + address + "\noptions attempts:1 timeout:30\n");
        if (!m_socket || ::bind(m_socket.get(), reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(list.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
            throw std::runtime_error("no name server of the test's own");
        m_serving = std::thread([this] { serve(); });
    }
    ~NameServerForLoopback() {
        umount("/etc/resolv.conf");
        shutdown(m_socket.get(), SHUT_RDWR);
        m_serving.join();
    }

private:
    void serve() {
        unsigned char query[512];
        sockaddr_in asker{};
        for (;;) {
            socklen_t size = sizeof asker;
            const ssize_t got =
                recvfrom(m_socket.get(), query, sizeof query, 0, reinterpret_cast<sockaddr*>(&asker), &size);
            if (got <= 0)
                return;
            if (m_silent)
                continue;
            // The header, then the one question: its name's labels, its type and class.
            size_t end = 12;
            while (end < static_cast<size_t>(got) && query[end] != 0)
                end += query[end] + 1u;
            end += 5;
            if (got < 12 || end > static_cast<size_t>(got))
                continue;
            const bool for_ipv4 = query[end - 4] == 0 && query[end - 3] == 1;
            std::vector<unsigned char> answer(query, query + end);
            answer[2] = 0x81, answer[3] = 0x80;  // an answer, recursion asked for and given, no error
            answer[6] = 0, answer[7] = for_ipv4 ? 1 : 0;
            answer[8] = answer[9] = answer[10] = answer[11] = 0;
            if (for_ipv4)
                answer.insert(answer.end(), {0xC0, 0x0C, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 127, 0, 0, 1});
            sendto(m_socket.get(), answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&asker), size);
        }
    }

    platform::Descriptor m_socket;
    bool m_silent;
    std::thread m_serving;
};

TEST(BridgeOrigins, ANameThatTheNameServiceLeadsToThisComputerIsOnlyAPortToo) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can make a process of another user";
    if (unshare(CLONE_NEWNS) != 0)
        GTEST_SKIP() << "no mount namespace of the test's own: " << std::strerror(errno);
    const NameServerForLoopback names;
    const uint16_t theirs_port = free_port(), own_port = free_port();
    const platform::Descriptor theirs = loopback_listener(AF_INET, theirs_port, true);
    const platform::Descriptor own = loopback_listener(AF_INET, own_port, false);
    ASSERT_TRUE(theirs && own);
    const std::string theirs_origin = "http://pages.example.test:" + std::to_string(theirs_port);
    const std::string own_origin = "http://pages.example.test:" + std::to_string(own_port);
    web::BridgeSettings settings;
    settings.port = 0;
    settings.origins = {theirs_origin, own_origin};
    web::BridgeServer server(settings, identity(), [](const std::string&, std::shared_ptr<web::EventSink> sink) {
        return std::make_unique<EchoControl>(std::move(sink));
    });
    ASSERT_TRUE(server.bind());
    std::thread serving([&] { server.serve(); });
    EXPECT_EQ(create_status(server.port(), theirs_origin), 403)
        << "another user's listener at the address that the name leads to";
    EXPECT_EQ(create_status(server.port(), own_origin), 200) << "the user's own";
    EXPECT_EQ(create_status(server.port(), theirs_origin), 403) << "asked again, while the answer is kept";
    server.stop();
    serving.join();
}

TEST(BridgeOrigins, ANameServiceThatDoesNotAnswerHoldsTheHostOnlyAMoment) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can replace the name servers";
    if (unshare(CLONE_NEWNS) != 0)
        GTEST_SKIP() << "no mount namespace of the test's own: " << std::strerror(errno);
    const NameServerForLoopback names(true);
    web::BridgeSettings settings;
    settings.port = 0;
    settings.origins = {kSite};
    web::BridgeServer server(settings, identity(), [](const std::string&, std::shared_ptr<web::EventSink> sink) {
        return std::make_unique<EchoControl>(std::move(sink));
    });
    ASSERT_TRUE(server.bind());
    std::thread serving([&] { server.serve(); });
    // The name server is asked for half a minute; the page is answered long before, as a site elsewhere.
    for (int request = 0; request < 2; ++request) {
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(create_status(server.port(), kSite), 200);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15)) << "request " << request;
    }
    server.stop();
    serving.join();
}

TEST(BridgeAddresses, AnotherUsersProgramOnTheIpv6LoopbackPortDoesNotKeepTheHostFromServing) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can make a process of another user";
    const platform::Descriptor theirs = loopback_listener(AF_INET6, 0, true);
    ASSERT_TRUE(theirs);
    sockaddr_in6 address{};
    socklen_t size = sizeof address;
    ASSERT_EQ(getsockname(theirs.get(), reinterpret_cast<sockaddr*>(&address), &size), 0);
    web::BridgeSettings settings;
    settings.port = ntohs(address.sin6_port);
    settings.origins = {kSite};
    web::BridgeServer server(settings, identity(), [](const std::string&, std::shared_ptr<web::EventSink> sink) {
        return std::make_unique<EchoControl>(std::move(sink));
    });
    ASSERT_TRUE(server.bind());
    std::thread serving([&] { server.serve(); });
    RawConnection page(server.port());
    const std::string body = R"({"class":"Echo"})";
    ASSERT_TRUE(page.send(head_of(server.port(), kSite, body.size()) + body));
    EXPECT_EQ(page.status(), "HTTP/1.1 200 OK");
    server.stop();
    serving.join();
}

TEST_F(Bridge, EachPageHasItsOwnInstanceThatOnlyItsOriginReaches) {
    const std::string first = create();
    const std::string second = create();
    EXPECT_EQ(first.size(), 32u);
    EXPECT_NE(first, second);
    EXPECT_EQ(call(first, "echo", R"(["签名"])").body["result"], "got 签名");
    EXPECT_EQ(call(first, "echo", "[null]").body["result"], "got null");
    EXPECT_EQ(call(first, "echo", "[]").body["result"], "got null") << "a missing argument is null";

    EXPECT_EQ(call(first, "echo", "[1]", kOtherSite).status, 404) << "another listed site has its own tokens";
    EXPECT_EQ(call("0123", "echo", "[1]").status, 404);
    EXPECT_EQ(post("/create", R"({"class":"Unknown"})").status, 404);
    EXPECT_EQ(call(first, "nothing", "[]").status, 400);
    EXPECT_EQ(call(first, "ping", R"(["soon"])").status, 400);
    EXPECT_EQ(call(first, "ping", "[1, 2]").status, 400);
    EXPECT_EQ(post("/release", R"({"token":")" + first + R"("})").status, 200);
    EXPECT_EQ(call(first, "echo", "[1]").status, 404);
}

TEST_F(Bridge, EventsWaitForTheNextLongPoll) {
    const std::string token = create();
    EXPECT_EQ(call(token, "ping", "[41]").body["result"], 42);
    const Json::Value events = post("/events", R"({"token":")" + token + R"("})").body["events"];
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["name"], "ping");
    EXPECT_EQ(events[0]["arguments"][0], 41);

    // A poll that is waiting is answered as soon as the event comes.
    std::thread later([&] { call(token, "ping", "[7]"); });
    const Json::Value next = post("/events", R"({"token":")" + token + R"("})").body["events"];
    later.join();
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0]["arguments"][0], 7);
}

TEST_F(Bridge, ASiteWithManyPagesWaitingForEventsLeavesRoomForOthers) {
    // One page more than a site may have waiting at once; whichever asks last is told to ask again later.
    std::vector<std::string> pages;
    for (int i = 0; i < 17; ++i)
        pages.push_back(create());
    std::atomic<int> told_later = 0;
    std::vector<std::thread> polls;
    for (const std::string& token : pages)
        polls.emplace_back([&, token] {
            if (post("/events", R"({"token":")" + token + R"("})").status == 429)
                ++told_later;
        });
    EXPECT_TRUE(support::wait_until([&] { return told_later == 1; }));

    // A page of another site still waits for its events and gets them.
    const std::string other = create(kOtherSite);
    std::thread event([&] {
        EXPECT_TRUE(support::wait_until([&] { return told_later == 1; }));
        call(other, "ping", "[5]", kOtherSite);
    });
    const Json::Value events = post("/events", R"({"token":")" + other + R"("})", kOtherSite).body["events"];
    event.join();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["arguments"][0], 5);

    for (const std::string& token : pages)
        post("/release", R"({"token":")" + token + R"("})");
    for (std::thread& poll : polls)
        poll.join();
    EXPECT_EQ(told_later, 1);
}

TEST(BridgeSettings, TheInstallationNamesControlsAndTheUserListsSites) {
    const platform::Path program = support::write_file("program/WebBridge.ini",
                                                       "[Bridge]\nPort=18000\n[Controls]\nA.Control.1=LibA\n"
                                                       "[Origins]\nignored=https://from.installation\n")
                                       .parent_path();
    const platform::Path user =
        support::write_file("user/WebBridge.ini", "[Bridge]\nPort=19000\n[Origins]\na=https://a.example\nb=\n")
            .parent_path();
    const web::BridgeSettings settings = web::BridgeSettings::load(program, user);
    EXPECT_EQ(settings.port, 19000);
    EXPECT_EQ(settings.library_of("a.control.1"), "LibA");
    EXPECT_EQ(settings.library_of("B"), "");
    EXPECT_EQ(settings.origins, std::vector<std::string>{"https://a.example"});
    EXPECT_TRUE(web::BridgeSettings::load(program, support::home() / "nobody").origins.empty()) << "none by default";
}

}  // namespace
