/*
 * Carries one command through one exchange over a TCP connection of its own: the package is
 * encoded, sent to the first server that accepts, and the reply read as a length followed by that
 * many bytes. A single deadline, started before connecting, covers connecting, sending and
 * receiving. A broken connection or a malformed reply ends in fail(), which logs the reason and
 * gives kUnreachable; a well-formed reply has its status translated by code_for().
 */
#include "client.h"

#include "platform/socket.h"
#include "platform/text.h"

namespace svs {
namespace {

using platform::IoResult;

// Folds some statuses of the server into our codes: 10003 becomes kServerBusy, 10010 to 10039
// become kBadParameter. Others, such as 0 or 301000401, pass through, and callers compare against
// them.
int32_t code_for(uint32_t status) {
    if (status == 1 || status == 10001 || status == 10002)
        return kUnreachable;
    if (status == 10003)
        return kServerBusy;
    if (status >= 10010 && status <= 10039)
        return kBadParameter;
    return static_cast<int32_t>(status);
}

const char* reason_for(IoResult failure) {
    return failure == IoResult::kTimedOut ? "timed out" : "the server closed the connection";
}

}  // namespace

Client::Client(Settings settings) : m_settings(std::move(settings)), m_log(m_settings.log_level) {
    if (!m_settings.log_file.empty())
        m_log.open(m_settings.log_file);
}

Answer Client::ask(Command command, std::vector<ByteView> arguments) {
    // The application name takes one of the kMaxArguments places, so a caller has nine left.
    arguments.insert(arguments.begin(), m_settings.application);
    const Bytes request = vnrx_package{.command = command, .arguments = std::move(arguments)}.encode();
    // An encoded package holds at least its header, so empty means that encode() refused the
    // arguments. Nothing has been sent yet.
    if (request.empty())
        return {kBadParameter};

    const platform::Deadline deadline(m_settings.timeout);
    const platform::Descriptor socket = connect(deadline);
    if (!socket)
        return fail(command, "no server accepts a connection");
    if (const IoResult sent = platform::write_all(socket.get(), request, deadline); sent != IoResult::kDone)
        return fail(command, reason_for(sent));

    Bytes length;
    if (const auto read = platform::read_exactly(socket.get(), length, vnrx_package::kNumberSize, deadline);
        read != IoResult::kDone)
        return fail(command, reason_for(read));
    const auto size = load_be<uint32_t>(length);
    // Tested before the body is read: the length is the peer's word, and four bytes can announce
    // almost 4 GiB.
    if (size > kMaxReplySize)
        return fail(command, "the reply is too long");
    Bytes body;
    if (const auto read = platform::read_exactly(socket.get(), body, size, deadline); read != IoResult::kDone)
        return fail(command, reason_for(read));

    const auto reply = vnrx_package::decode(body);
    // The reply has to repeat the command of the request; one for another command counts as
    // malformed.
    if (!reply || reply->command != command)
        return fail(command, "the reply is malformed");
    log(reply->status == 0 ? LogLevel::kInfo : LogLevel::kError,
        platform::formatted("command %u: status %u", static_cast<unsigned>(command), reply->status));
    return {code_for(reply->status), reply->arguments.empty() ? Bytes() : to_bytes(reply->arguments.front())};
}

platform::Descriptor Client::connect(platform::Deadline deadline) {
    // With 30 s left and three servers, the first gets 10 s. If it refuses at once, the second may
    // use 30 / 2 = 15 s, and the last whatever remains. The divisor is still 1 for the last
    // server, so it never reaches zero.
    auto untried = static_cast<int>(m_settings.servers.size());
    for (const Server& server : m_settings.servers) {
        // A server that stays silent must leave time for those after it.
        const std::chrono::milliseconds share(deadline.poll_timeout() / untried--);
        if (platform::Descriptor socket = platform::connect_tcp(server.host, server.port, share))
            return socket;
        log(LogLevel::kWarn, platform::formatted("cannot connect to %s:%d", server.host.c_str(), server.port));
    }
    return {};
}

Answer Client::fail(Command command, std::string_view reason) {
    log(LogLevel::kError, platform::formatted("command %u: ", static_cast<unsigned>(command)).append(reason));
    return {kUnreachable};
}

// The default for `line` is evaluated where log() is called, so an entry shows the caller's line;
// entries made through fail() show the line inside fail().
void Client::log(LogLevel level, std::string_view text, int line) {
    if (m_log.is_enabled(level))
        m_log.begin_line(level, __FILE__, line) << text;
}

}  // namespace svs
