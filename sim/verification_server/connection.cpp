#include "connection.h"

#include <cstdio>

namespace sim {
namespace {

constexpr size_t kMaxRequestSize = 256 * 1024 * 1024;
constexpr uint32_t kMaxFields = 20;
constexpr std::chrono::minutes kPatience{5};

/// Thrown when there is no point in going on with a connection.
struct HangUp {};

struct Request {
    uint32_t command = 0;
    std::vector<Bytes> arguments;
};

/// Reads the fields of one package from the socket, and never beyond the length that it announced.
class PackageReader {
public:
    explicit PackageReader(int socket) : m_socket(socket) { m_left = number(); }

    size_t left() const { return m_left; }
    uint32_t number() { return load_be<uint32_t>(bytes(4)); }

    Bytes bytes(size_t count) {
        Bytes read;
        if (count > m_left || platform::read_exactly(m_socket, read, count, kPatience) != platform::IoResult::kDone)
            throw HangUp();
        m_left -= count;
        return read;
    }

private:
    int m_socket;
    size_t m_left = 4;
};

Request read_request(int socket) {
    PackageReader reader(socket);
    if (reader.left() > kMaxRequestSize)
        throw HangUp();
    const uint32_t version = reader.number();
    Request request{reader.number()};
    const uint32_t status = reader.number();
    const uint32_t fields = reader.left() > 0 ? reader.number() : 0;
    while (reader.left() > 0 && 2 * request.arguments.size() < kMaxFields)
        request.arguments.push_back(reader.bytes(reader.number()));
    if (version != 1 || status != 0 || reader.left() > 0 || fields != 2 * request.arguments.size())
        throw HangUp();
    return request;
}

Bytes numbers(std::initializer_list<size_t> values) {
    Bytes bytes;
    for (const size_t value : values)
        append_be<uint32_t>(bytes, static_cast<uint32_t>(value));
    return bytes;
}

Bytes reply(uint32_t command, uint32_t status, ByteView value = {}) {
    if (value.empty())
        return numbers({12, 1, command, status});
    return concat({numbers({20 + value.size(), 1, command, status, 2, value.size()}), value});
}

Bytes carry_out(const Service& service, const Request& request) {
    try {
        return reply(request.command, kDone, service.answer(request.command, request.arguments));
    } catch (const Refusal& refusal) {
        return reply(request.command, refusal.status);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return reply(request.command, kServerFailed);
    }
}

/// What is sent back; it may be nothing.
Bytes scripted_reply(const Service& service, const Request& request, Step step) {
    Bytes bytes;
    switch (step.kind) {
        case Step::kServe: return carry_out(service, request);
        case Step::kRefuse: return reply(request.command, step.status);
        case Step::kStall:
        case Step::kClose: break;
        case Step::kHuge: return numbers({0xFFFFFFFF, 1, request.command, kDone});
        case Step::kTruncate:
            bytes = carry_out(service, request);
            bytes.resize(bytes.size() / 2);
            break;
        case Step::kGarble:
            bytes = carry_out(service, request);
            bytes.back() ^= 0x40;
            break;
    }
    return bytes;
}

}  // namespace

void serve_connection(const platform::Descriptor& socket, const Service& service, Script& script) {
    try {
        for (Step step; step.kind != Step::kClose && step.kind != Step::kTruncate;) {
            const Request request = read_request(socket.get());
            std::printf("request %u\n", request.command);
            std::fflush(stdout);
            step = script.next(request.command);
            platform::write_all(socket.get(), scripted_reply(service, request, step), kPatience);
        }
    } catch (const HangUp&) {
        return;
    }
}

}  // namespace sim
