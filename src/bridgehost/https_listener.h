#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bridgehost/host_identity.h"

namespace web {

struct HttpRequest {
    std::string method;
    std::string path;
    /// Names in lower case.
    std::map<std::string, std::string> headers;
    std::string body;

    /// The value of the header of that lower-case name; empty when there is none.
    std::string header(const std::string& name) const;
};

struct HttpResponse {
    int status = 200;
    std::string content_type;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

/// How much one connection, and all of them together, may hold.
struct ConnectionLimits {
    /// From the accept to the end of the headers, the handshake included.
    std::chrono::milliseconds headers = std::chrono::seconds(5);
    /// From the end of the headers to the end of the body.
    std::chrono::milliseconds body = std::chrono::seconds(10);
    /// For writing the answer.
    std::chrono::milliseconds answer = std::chrono::seconds(10);
    size_t largest_headers = 16 << 10;
    size_t largest_body = 64 << 20;
    /// The bodies of all requests in hand at the same time; a request whose body does not fit now is told to come
    /// again a little later.
    size_t bodies = 64 << 20;
    /// Connections served at the same time. When all are taken, a new one takes the place of the oldest that has not
    /// yet brought its request; when every one has, the new one is closed.
    size_t connections = 128;
};

/// HTTPS on the loopback addresses 127.0.0.1 and ::1, for the processes of this user alone. A connection of another
/// user's process is closed as soon as it is accepted, before a byte is read or written: that user learns that the
/// port is held, and nothing more. Every connection must bring its request within the limits' times, so that no one
/// can hold the host with slow or many connections. A request is looked at from its headers, before its body is read,
/// and answered on a thread of its own; the connection is closed after the answer.
class HttpsListener {
public:
    /// Looks at a request whose headers have come, before its body is read: false, with the answer filled in, when
    /// the request goes no further.
    using Admission = std::function<bool(const HttpRequest& head, HttpResponse& refusal)>;
    using Handler = std::function<void(const HttpRequest&, HttpResponse&)>;

    HttpsListener(const HostIdentity& identity, ConnectionLimits limits, Admission admit, Handler handler);
    ~HttpsListener();

    /// Takes the port on 127.0.0.1 and, where the machine has IPv6 and no one holds it there yet, on ::1, so that no
    /// one else can hold the other address of "localhost" later. False when the identity cannot be used or the port
    /// of 127.0.0.1 is taken; 0 takes any port that is free on both.
    bool bind(uint16_t port);
    uint16_t port() const;

    /// Serves until `stop`, and then waits for the connections in hand to end.
    void serve();
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace web
