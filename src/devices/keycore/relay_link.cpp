#include "relay_link.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "platform/debug_output.h"
#include "platform/socket.h"

namespace keycore {
namespace {

using namespace platform;

constexpr size_t kMaxReplyData = 3072 - 16;
constexpr uint32_t kInvalidHandle = 0xFFFFFFFF;

/// Tries for a free name, should a random one be taken all the same.
constexpr int kNameTries = 8;

struct Pipe {
    Descriptor listener;
    ScopedPath file;
};

/// A name under the prefix that nobody can foretell, so nobody can have put anything under it beforehand.
std::optional<Path> random_name(std::string_view prefix) {
    std::array<uint8_t, 8> random{};
    if (getrandom(random.data(), random.size(), 0) != static_cast<ssize_t>(random.size()))
        return std::nullopt;
    return relay_folder() / (std::string(prefix) + "." + to_hex(random));
}

bool bind_unix(const Descriptor& socket, const Path& path) {
    sockaddr_un address{AF_UNIX, {}};
    if (path.native().size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    path.native().copy(address.sun_path, sizeof address.sun_path);
    return bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

/// Binds the socket under a draft name that the service passes over. The socket's mode becomes that of its file, so
/// from its first moment only this user and root may connect to it.
std::optional<ScopedPath> bind_draft(const Descriptor& socket) {
    if (fchmod(socket.get(), S_IRUSR | S_IWUSR) != 0)
        return std::nullopt;
    for (int tries = 0; tries < kNameTries; ++tries) {
        const auto draft = random_name("");
        if (draft && bind_unix(socket, *draft))
            return ScopedPath(*draft);
        if (!draft || errno != EADDRINUSE)
            break;
    }
    return std::nullopt;
}

/// Moves the socket under a pipe name, which calls the service; a name that is there already is never replaced.
std::optional<ScopedPath> rename_into_place(ScopedPath& draft, std::string_view name) {
    for (int tries = 0; tries < kNameTries; ++tries) {
        const auto file = random_name(name);
        if (file && renameat2(AT_FDCWD, draft.path().c_str(), AT_FDCWD, file->c_str(), RENAME_NOREPLACE) == 0) {
            draft.release();
            return ScopedPath(*file);
        }
        if (!file || errno != EEXIST)
            break;
    }
    return std::nullopt;
}

/// Each exchange has a socket of its own, so the processes of several users can wait side by side. It gets its name
/// only when it listens, as that name is what calls the service. Others share the folder: the names cannot be guessed,
/// and one that is taken all the same is given up for another.
std::optional<Pipe> createPipe(std::string_view name) {
    debug_output("PadKeylib: createPipe, create NamedPipe \n");
    Descriptor listener(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    auto draft = listener ? bind_draft(listener) : std::nullopt;
    auto file = draft && listen(listener.get(), SOMAXCONN) == 0 ? rename_into_place(*draft, name) : std::nullopt;
    if (!file) {
        debug_output("PadKeylib: createPipe,create NamedPipe err: 0x%x \n", errno);
        return std::nullopt;
    }
    debug_output("PadKeylib: createPipe, create NamedPipe: 0x%x \n", listener.get());
    return Pipe{std::move(listener), std::move(*file)};
}

/// Commands carry PINs, so they go to root or to this user and to nobody else.
Descriptor await_service(const Pipe& pipe, Deadline deadline) {
    while (Descriptor connection = accept_connection(pipe.listener, deadline)) {
        const auto peer = peer_of(connection);
        if (peer && (peer->uid == 0 || peer->uid == geteuid()))
            return connection;
    }
    return {};
}

/// One cycle of connecting, writing, reading and disconnecting. Gives the reply if it is a good one to this request.
std::optional<PipeRelayMessage> ask(const char* caller, std::string_view pipe_name, const PipeRelayMessage& request,
                                    Deadline connected_by, Deadline answered_by) {
    const auto pipe = createPipe(pipe_name);
    if (!pipe)
        return std::nullopt;
    const Descriptor service = await_service(*pipe, connected_by);
    if (!service) {
        debug_output("PadKeylib: %sconnect NamedPipe: 0x%x, error %d\n", caller, pipe->listener.get(), ETIMEDOUT);
        return std::nullopt;
    }
    debug_output("PadKeylib: %sNamedPipe: 0x%x, already connect ok \n", caller, pipe->listener.get());
    auto reply =
        write_message(service, request, answered_by) ? read_message(service, kMaxReplyData, answered_by) : std::nullopt;
    return reply && reply->ok && reply->command == reply_code(request.command) ? reply : std::nullopt;
}

class RelayLink final : public Link {
public:
    RelayLink(std::string_view pipe_name, uint32_t handle) : m_pipe_name(pipe_name), m_handle(handle) {}
    ~RelayLink() override { PIPE_CloseHandle(); }

    std::optional<Bytes> exchange(ByteView command, size_t reply_capacity) override {
        return command.size() <= PipeRelayMessage::kMaxData ? PIPE_APDUInterface(command, reply_capacity)
                                                            : std::nullopt;
    }

private:
    std::optional<Bytes> PIPE_APDUInterface(ByteView command, size_t reply_capacity) {
        PipeRelayMessage request{.command = kRelayExchange, .handle = m_handle, .data = to_bytes(command)};
        // The service gives up on the device when a direct caller would, and its end closes the pipe.
        auto reply = ask("PIPE_APDUInterface, ", m_pipe_name, request, kServicePatience, Deadline::never());
        request.wipe_data();
        if (!reply)
            return std::nullopt;
        reply->data.resize(std::min(reply->data.size(), reply_capacity));
        return std::move(reply->data);
    }

    void PIPE_CloseHandle() {
        ask("PIPE_CloseHandle(),", m_pipe_name, {kRelayDisconnect, m_handle}, kServicePatience, kServicePatience);
    }

    std::string m_pipe_name;
    uint32_t m_handle;
};

}  // namespace

std::unique_ptr<Link> PIPE_OpenUDisk(std::string_view pipe_name, uint32_t device_number, Deadline deadline) {
    const auto reply = ask("PIPE_OpenUDisk(), ", pipe_name, {kRelayConnect, device_number}, deadline, deadline);
    if (!reply || reply->handle == kInvalidHandle)
        return nullptr;
    return std::make_unique<RelayLink>(pipe_name, reply->handle);
}

}  // namespace keycore
