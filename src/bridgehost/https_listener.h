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

/// How much one connection may hold.
struct ConnectionLimits {
    /// From the accept to the end of the headers, the handshake included.
    std::chrono::milliseconds headers = std::chrono::seconds(5);
    /// From the end of the headers to the end of the body.
    std::chrono::milliseconds body = std::chrono::seconds(10);
    /// For writing the answer.
    std::chrono::milliseconds answer = std::chrono::seconds(10);
    size_t largest_headers = 16 << 10;
    size_t largest_body = 64 << 20;
    /// Connections served at the same time; one more is closed at once.
    size_t connections = 128;
};

/// HTTPS on 127.0.0.1, for the processes of this user alone. A connection of another user's process is closed as soon
/// as it is accepted, before a byte is read or written, and every connection must bring its request within the
/// limits' times, so that no one can hold the host with slow or many connections. Each request is answered on a
/// thread of its own and the connection closed after the answer.
class HttpsListener {
public:
    using Handler = std::function<void(const HttpRequest&, HttpResponse&)>;

    HttpsListener(const HostIdentity& identity, ConnectionLimits limits, Handler handler);
    ~HttpsListener();

    /// False when the identity cannot be used or the port is taken; 0 takes any free port.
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
