#include "relay_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/debug_output.h"
#include "platform/socket.h"
#include "platform/text.h"

namespace keycore {
namespace {

using namespace platform;

constexpr size_t kMaxReplyData = 3072 - 16;
constexpr uint32_t kInvalidHandle = 0xFFFFFFFF;

struct Pipe {
    Descriptor listener;
    ScopedPath file;
};

/// Each exchange has a socket of its own, so the processes of several users can wait side by side. It gets its name
/// only when it listens, as that name is what calls the service.
std::optional<Pipe> createPipe(std::string_view name) {
    static std::atomic<unsigned> count = 0;
    const std::string suffix = formatted(".%d.%u", getpid(), ++count);
    const ScopedPath draft(relay_folder() / suffix);
    const Path file = relay_folder() / (std::string(name) + suffix);

    debug_output("PadKeylib: createPipe, create NamedPipe \n");
    Descriptor listener = listen_unix(draft.path());
    if (!listener || chmod(draft.path().c_str(), S_IRUSR | S_IWUSR) != 0 ||
        rename(draft.path().c_str(), file.c_str()) != 0) {
        debug_output("PadKeylib: createPipe,create NamedPipe err: 0x%x \n", errno);
        return std::nullopt;
    }
    debug_output("PadKeylib: createPipe, create NamedPipe: 0x%x \n", listener.get());
    return Pipe{std::move(listener), ScopedPath(file)};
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
