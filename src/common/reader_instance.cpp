#include "common/reader_instance.h"

#include <csignal>
#include <thread>

#include "common/log.h"
#include "platform/folders.h"
#include "platform/socket.h"
#include "platform/text.h"

using namespace std::chrono_literals;
using platform::Descriptor;
using platform::IoResult;

namespace {

constexpr char kInstanceName[] = "inkdesk{51FE7962-43E6-4b16-AB7B-0328DB6B1A9C}";

// A message is its kind and its length (32 bits each), then the folder and the arguments, with zeros between them.
constexpr uint32_t kCommandLineMessage = 1;
constexpr size_t kHeaderSize = 8;
constexpr uint32_t kLongestMessage = 8 << 20;
constexpr std::string_view kSeparator("\0", 1);
constexpr auto kReadTime = 2s;
constexpr auto kRetryPause = 20ms;

platform::Path socket_path() {
    return platform::runtime_folder() / "inkdesk";
}

/// Waits without limit: the reader may be in the middle of a signing.
bool hand_over(const Descriptor& connection, const CommandLine& line) {
    std::string body = line.folder;
    for (const std::string& argument : line.arguments)
        body.append(kSeparator).append(argument);
    Bytes message;
    append_be<uint32_t>(message, kCommandLineMessage);
    append_be<uint32_t>(message, body.size());
    append(message, body);
    Bytes answer;
    return platform::write_all(connection.get(), message) == IoResult::kDone &&
           platform::read_exactly(connection.get(), answer, 1, platform::Deadline::never()) == IoResult::kDone;
}

}  // namespace

const CommandLine& HandOff::accept() {
    platform::write_all(m_connection.get(), "1", kReadTime);
    return m_line;
}

ReaderInstance::ReaderInstance() : m_lock(kInstanceName) {}

std::optional<ReaderInstance> ReaderInstance::claim_or_hand_over(const CommandLine& line,
                                                                 std::chrono::milliseconds patience) {
    ReaderInstance instance;
    if (!instance.m_lock.exists())
        return instance;
    for (platform::Deadline stale = patience; !instance.m_lock.try_take();) {
        if (const Descriptor reader = platform::connect_unix(socket_path()); platform::peer_is_this_user(reader)) {
            if (hand_over(reader, line))
                return std::nullopt;
            stale = patience;
        } else if (stale.passed()) {
            if (!end_stale_instance() && !instance.m_lock.try_take())
                break;
            stale = patience;
        }
        std::this_thread::sleep_for(kRetryPause);
    }
    instance.m_listener = platform::listen_unix(socket_path());
    return instance;
}

std::optional<HandOff> ReaderInstance::receive() {
    Descriptor connection = platform::accept_connection(m_listener, 0s);
    const platform::Deadline deadline = kReadTime;
    Bytes header;
    if (!platform::peer_is_this_user(connection) ||
        platform::read_exactly(connection.get(), header, kHeaderSize, deadline) != IoResult::kDone)
        return std::nullopt;
    const auto length = load_be<uint32_t>(ByteView(header).subspan(sizeof(uint32_t)));
    Bytes body;
    if (load_be<uint32_t>(header) != kCommandLineMessage || length > kLongestMessage ||
        platform::read_exactly(connection.get(), body, length, deadline) != IoResult::kDone)
        return std::nullopt;
    const std::vector<std::string> fields = platform::split(as_text(body), kSeparator);
    return HandOff(std::move(connection), {fields.front(), {fields.begin() + 1, fields.end()}});
}

std::optional<pid_t> running_reader() {
    return platform::InstanceLock(kInstanceName).holder();
}

bool end_stale_instance() {
    const auto reader = running_reader();
    if (!reader)
        return false;
    if (kill(*reader, SIGKILL) != 0) {
        QZ_LOG(kError) << "There already has a inkdesk process, but kill it failed, handle = " << *reader;
        return false;
    }
    QZ_LOG(kWarn) << "There already has a inkdesk process, kill it!";
    return true;
}
