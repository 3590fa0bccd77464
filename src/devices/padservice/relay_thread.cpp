#include "relay_thread.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/debug_output.h"
#include "platform/folders.h"

namespace padservice {
namespace {

using namespace platform;
using namespace std::chrono_literals;
using keycore::relay_folder;

/// A pipe that is renamed into place is noticed at once; any other within this time.
constexpr auto kLookInterval = 500ms;
/// A client that is slow to speak or listen keeps the others waiting no longer than this.
constexpr auto kClientPatience = 2s;

std::vector<Path> waiting_pipes() {
    std::vector<Path> pipes;
    std::error_code error;
    for (std::filesystem::directory_iterator file(relay_folder(), error), end; !error && file != end;
         file.increment(error))
        if (file->path().filename().string().starts_with(keycore::kPadPipeName))
            pipes.push_back(file->path());
    return pipes;
}

struct Client {
    Descriptor pipe;
    Peer peer;
};

/// Connects to a pipe and takes its name away, so that no other thread does. The listener must be the file's owner:
/// a link to another user's socket leads nowhere.
std::optional<Client> claim(const Path& pipe_file) {
    static std::mutex claiming;
    const std::scoped_lock lock(claiming);
    struct stat status {};
    if (lstat(pipe_file.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode))
        return std::nullopt;
    Descriptor pipe = connect_unix(pipe_file);
    remove_file(pipe_file);
    const auto peer = peer_of(pipe);
    if (peer && peer->uid == status.st_uid)
        return Client{std::move(pipe), *peer};
    debug_output("server: link pipe error, back to loop up!\n");
    return std::nullopt;
}

}  // namespace

bool prepare_relay_folder() {
    mkdir(relay_folder().c_str(), S_ISVTX | S_IRWXU | S_IRWXG);
    struct stat status {};
    return lstat(relay_folder().c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           platform::is_users_own_folder(relay_folder(), platform::OthersMay::kAddTheirOwnNames);
}

RelayThread::RelayThread(RelayDesk& desk) : m_desk(desk), m_thread([this] { run(); }) {
    debug_output("NewPipeThread \n");
}

RelayThread::~RelayThread() {
    m_stop.raise();
    m_thread.join();
}

void RelayThread::run() {
    const Descriptor changes(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    const bool notified = inotify_add_watch(changes.get(), relay_folder().c_str(), IN_MOVED_TO) >= 0;
    while (!m_stop.raised()) {
        for (const Path& pipe_file : waiting_pipes())
            serve(pipe_file);
        Bytes notices;
        if (notified)
            read_some(changes.get(), notices, 4096, kLookInterval, &m_stop);
        else
            wait_readable(m_stop.fd(), kLookInterval / 10);
    }
}

void RelayThread::serve(const Path& pipe_file) {
    const auto client = claim(pipe_file);
    if (!client)
        return;
    auto request = keycore::read_message(client->pipe, keycore::PipeRelayMessage::kMaxData, kClientPatience);
    if (!request) {
        debug_output("server: read err: 0x%x \n", errno);
        return;
    }
    const keycore::PipeRelayMessage reply = m_desk.DealClientCmd(client->peer, *request);
    request->wipe_data();
    write_message(client->pipe, reply, kClientPatience);
}

}  // namespace padservice
