#include "notice_client.h"

#include <QUrl>

#include "platform/text.h"
#include "tray/notice_exchange.h"

namespace {

constexpr char kAgent[] = "DRIVERINFO_SESSION";
constexpr int kMaxHeaderSize = 64 * 1024;

QUrl server_url(const std::string& url) {
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    const bool web = parsed.scheme() == QLatin1String("http") || parsed.scheme() == QLatin1String("https");
    return parsed.isValid() && web && !parsed.host().isEmpty() ? parsed : QUrl();
}

/// The value of Content-Length, or nothing when the header is missing or holds no sensible size.
std::optional<int64_t> content_length(std::string_view header) {
    std::optional<int64_t> length;
    for (const std::string& line : platform::split(header, "\r\n")) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos ||
            !platform::equal_ignoring_case(platform::trimmed(std::string_view(line).substr(0, colon)),
                                           "Content-Length"))
            continue;
        const std::string_view digits = platform::trimmed(std::string_view(line).substr(colon + 1));
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        length = std::stoll(std::string(digits));
    }
    return length && *length <= static_cast<int64_t>(kMaxNoticeReplySize) ? length : std::nullopt;
}

}  // namespace

bool NoticeClient::is_server_address(const std::string& url) {
    return !server_url(url).isEmpty();
}

void NoticeClient::PostNoticeRequest(const std::string& url, const Bytes& body, Done done) {
    m_socket.reset();
    m_deadline.stop();
    m_received.clear();
    m_body_start.reset();
    m_done = std::move(done);

    const QUrl address = server_url(url);
    if (address.isEmpty()) {
        QTimer::singleShot(0, this, [this] { finish({}); });
        return;
    }
    const bool secure = address.scheme() == QLatin1String("https");
    const quint16 port = static_cast<quint16>(address.port(secure ? 443 : 80));
    QByteArray path = address.path(QUrl::FullyEncoded).toLatin1();
    if (path.isEmpty())
        path = "/";
    if (address.hasQuery())
        path += '?' + address.query(QUrl::FullyEncoded).toLatin1();

    QByteArray request = "POST " + path + " HTTP/1.0\r\n";
    request += "Host: " + address.authority(QUrl::FullyEncoded | QUrl::RemoveUserInfo).toLatin1() + "\r\n";
    request += QByteArray("User-Agent: ") + kAgent + "\r\n";
    request += "Content-Type: text/xml;   charset=utf-8\r\n";
    request += "Content-Length: " + QByteArray::number(static_cast<qulonglong>(body.size())) + "\r\n\r\n";
    request.append(reinterpret_cast<const char*>(body.data()), static_cast<qsizetype>(body.size()));

    m_socket = std::make_unique<QSslSocket>();
    QSslSocket* socket = m_socket.get();
    QObject::connect(socket, &QSslSocket::readyRead, this, [this] { on_readable(); });
    QObject::connect(socket, &QSslSocket::disconnected, this, [this] { on_readable(); });
    QObject::connect(socket, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError)
            on_readable();
        else
            finish({});
    });
    QObject::connect(socket, &QSslSocket::sslErrors, this, [this] { finish({}); });
    const auto send = [socket, request] { socket->write(request); };
    QObject::connect(socket, secure ? &QSslSocket::encrypted : &QSslSocket::connected, this, send);

    m_deadline.setSingleShot(true);
    m_deadline.callOnTimeout(this, [this] { finish({}); });
    m_deadline.start(m_patience);
    if (secure)
        socket->connectToHostEncrypted(address.host(), port);
    else
        socket->connectToHost(address.host(), port);
}

void NoticeClient::on_readable() {
    if (!m_socket)
        return;
    m_received += m_socket->readAll();
    if (!m_body_start) {
        const qsizetype end = m_received.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_received.size() > kMaxHeaderSize || m_socket->state() != QAbstractSocket::ConnectedState)
                finish({});
            return;
        }
        const auto length = content_length(std::string_view(m_received.constData(), static_cast<size_t>(end)));
        if (!length)
            return finish({});
        m_body_start = end + 4;
        m_length = *length;
    }
    const int64_t arrived = m_received.size() - *m_body_start;
    if (arrived >= m_length || m_socket->state() != QAbstractSocket::ConnectedState)
        finish(m_received.mid(*m_body_start, std::min(arrived, m_length)).toStdString());
}

void NoticeClient::finish(const std::string& reply) {
    m_deadline.stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket.release()->deleteLater();
    }
    if (auto done = std::exchange(m_done, nullptr))
        done(reply);
}
