#pragma once

#include <QSslSocket>
#include <QTimer>
#include <chrono>
#include <functional>

#include "platform/bytes.h"

/// Posts a notice request over HTTP/1.0, or HTTPS with a verified certificate, without holding up the caller.
/// The reply is read through its Content-Length only: without one, or with one that is not a sensible size, the reply
/// counts as empty, and so it does when the server has not answered in time. The status is not looked at.
class NoticeClient final : public QObject {
public:
    using Done = std::function<void(const std::string& reply)>;

    static constexpr auto kDefaultPatience = std::chrono::seconds(10);

    explicit NoticeClient(std::chrono::milliseconds patience = kDefaultPatience) : m_patience(patience) {}

    /// Whether the address is an http or https URL with a host, which `PostNoticeRequest` will try.
    static bool is_server_address(const std::string& url);

    /// Cancels an exchange under way, whose `done` is then never called. `done` is called once, later, even when
    /// the address is no server address.
    void PostNoticeRequest(const std::string& url, const Bytes& body, Done done);

private:
    void on_readable();
    void finish(const std::string& reply);

    std::chrono::milliseconds m_patience;
    std::unique_ptr<QSslSocket> m_socket;
    QTimer m_deadline;
    QByteArray m_received;
    std::optional<int64_t> m_body_start;
    int64_t m_length = 0;
    Done m_done;
};
