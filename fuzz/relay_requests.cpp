// The relay service before hostile clients. The first byte says, bit by bit, which of two users sends each request;
// the rest is the requests as they travel in the pipe. A key drive is plugged in that answers every command with
// zeros. A handle that one user was given is good for nobody else.

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <map>

#include "hostile_device.h"
#include "relay_desk.h"

using keycore::PipeRelayMessage;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static HostileDevice device;
    if (size == 0)
        return 0;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        std::abort();
    const platform::Descriptor client(ends[0]);
    const platform::Descriptor service(ends[1]);
    if (platform::write_all(client.get(), ByteView(data + 1, size - 1), std::chrono::seconds(1)) !=
        platform::IoResult::kDone)
        std::abort();
    shutdown(client.get(), SHUT_WR);

    const platform::Peer users[2] = {{getpid(), 1000, 1000}, {getpid(), 1001, 1001}};
    padservice::RelayDesk desk;
    std::map<uint32_t, uid_t> given;
    for (unsigned turn = 0;; ++turn) {
        const auto request = keycore::read_message(service, PipeRelayMessage::kMaxData, std::chrono::seconds(0));
        if (!request)
            break;
        const platform::Peer& user = users[(data[0] >> (turn % 8)) & 1];
        const PipeRelayMessage reply = desk.DealClientCmd(user, *request);
        if (reply.data.size() > PipeRelayMessage::kMaxData)
            std::abort();
        const bool known = request->command >= keycore::kRelayList && request->command <= keycore::kRelayDisconnect;
        if (reply.command != (known ? keycore::reply_code(request->command) : request->command))
            std::abort();
        if (request->command == keycore::kRelayConnect && reply.ok && !given.emplace(reply.handle, user.uid).second)
            std::abort();
        const auto owner = given.find(request->handle);
        const bool foreign = owner == given.end() || owner->second != user.uid;
        if ((request->command == keycore::kRelayExchange || request->command == keycore::kRelayDisconnect) &&
            reply.ok && foreign)
            std::abort();
        if (request->command == keycore::kRelayDisconnect && reply.ok)
            given.erase(request->handle);
    }
    return 0;
}
