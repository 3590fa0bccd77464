#include "relay_thread.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <list>
#include <map>
#include <mutex>

#include "platform/debug_output.h"
#include "platform/folders.h"
#include "platform/text.h"

namespace padservice {
namespace {

using namespace platform;
using namespace std::chrono_literals;
using keycore::PipeRelayMessage;
using keycore::relay_folder;

/// A client has this long to send its whole request, counted from its coming.
constexpr auto kClientPatience = 2s;
/// The requests of one user that may be on their way to one thread at a time; the user's further pipes are closed
/// unread, so that nobody can use up what the thread may hold.
constexpr size_t kMaxWaitingOfAUser = 16;
/// Without notices of changes, how often the folder is looked at.
constexpr auto kLookInterval = 500ms;
constexpr size_t kMaxRequestSize = keycore::kMessageHeaderSize + PipeRelayMessage::kMaxData;

bool is_pipe_name(std::string_view name) {
    return name.starts_with(keycore::kPadPipeName);
}

/// Tells the names that may be pipes as they come into the relay folder. With notices of changes, each name that is
/// moved in is looked at once; without them, the folder is listed again whenever it has changed, and the listing's
/// file types pass over what is no socket. Either way, a file that is no pipe costs nothing while it lies there.
class PipeFinder {
public:
    using Found = std::function<void(const char* name)>;

    PipeFinder()
        : m_folder(open(relay_folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
          m_notices(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (m_notices && inotify_add_watch(m_notices.get(), relay_folder().c_str(), IN_MOVED_TO | IN_ONLYDIR) < 0)
            m_notices = Descriptor();
    }

    int folder() const { return m_folder.get(); }

    /// Readable when there is something to look at; without notices this is -1, and `look` is due from time to time.
    int notices() const { return m_notices.get(); }
    bool notified() const { return bool(m_notices); }

    /// Calls `found` for each name that has come since the last look. At most one batch of notices is taken at a
    /// time, so that a flood of names does not keep the thread from its clients.
    void look(const Found& found) {
        if (m_notices)
            take_notices(found);
        else if (folder_has_changed())
            m_scan_due = true;
        if (std::exchange(m_scan_due, false))
            scan(found);
    }

private:
    void take_notices(const Found& found) {
        alignas(inotify_event) char batch[16 * 1024];
        const ssize_t size = read(m_notices.get(), batch, sizeof batch);
        for (ssize_t at = 0; at < size;) {
            const auto* notice = reinterpret_cast<const inotify_event*>(batch + at);
            if (notice->mask & IN_Q_OVERFLOW)
                m_scan_due = true;
            else if (notice->len != 0 && is_pipe_name(notice->name))
                found(notice->name);
            at += static_cast<ssize_t>(sizeof(inotify_event) + notice->len);
        }
    }

    bool folder_has_changed() {
        struct stat status {};
        if (fstat(m_folder.get(), &status) != 0)
            return false;
        const bool changed = status.st_mtim.tv_sec != m_seen.tv_sec || status.st_mtim.tv_nsec != m_seen.tv_nsec;
        m_seen = status.st_mtim;
        return changed;
    }

    /// The type that the listing gives is enough to pass over most of what is no pipe.
    void scan(const Found& found) const {
        const int listing = openat(m_folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const std::unique_ptr<DIR, int (*)(DIR*)> entries(listing >= 0 ? fdopendir(listing) : nullptr, closedir);
        if (!entries) {
            if (listing >= 0)
                close(listing);
            return;
        }
        while (const dirent* entry = readdir(entries.get()))
            if ((entry->d_type == DT_SOCK || entry->d_type == DT_UNKNOWN) && is_pipe_name(entry->d_name))
                found(entry->d_name);
    }

    Descriptor m_folder;
    Descriptor m_notices;
    bool m_scan_due = true;
    timespec m_seen{};
};

struct Claimed {
    Descriptor pipe;
    Peer peer;
};

/// Connects to a pipe and takes its name away, so that no other thread does. The listener must be the file's owner.
/// The file is opened without following a link and connected to through what was opened, so the socket that was
/// looked at is the one that is reached, whatever its owner puts under the name meanwhile.
std::optional<Claimed> claim(int folder, const char* name) {
    static std::mutex claiming;
    const std::scoped_lock lock(claiming);
    const Descriptor file(openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (!file || fstat(file.get(), &status) != 0 || !S_ISSOCK(status.st_mode))
        return std::nullopt;
    Descriptor pipe = connect_unix(formatted("/proc/self/fd/%d", file.get()));
    unlinkat(folder, name, 0);
    const auto peer = pipe ? peer_of(pipe) : std::nullopt;
    if (peer && peer->uid == status.st_uid)
        return Claimed{std::move(pipe), *peer};
    debug_output("server: link pipe error, back to loop up!\n");
    return std::nullopt;
}

/// A client whose request is on its way. What has come of it may hold a PIN.
struct Client {
    explicit Client(Claimed claimed) : pipe(std::move(claimed.pipe)), peer(claimed.peer) {
        received.reserve(kMaxRequestSize);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    ~Client() { wipe(received.data(), received.size()); }

    Descriptor pipe;
    Peer peer;
    Deadline deadline = kClientPatience;
    Bytes received;
};

enum class Reading { kWaiting, kWhole, kTooLong, kBroken };

/// Takes what has come of the request, without waiting for more.
Reading take_in(Client& client) {
    for (;;) {
        size_t wanted = keycore::kMessageHeaderSize;
        if (client.received.size() >= wanted) {
            const auto size = keycore::message_size(client.received, PipeRelayMessage::kMaxData);
            if (!size)
                return Reading::kTooLong;
            wanted = *size;
        }
        if (client.received.size() == wanted)
            return Reading::kWhole;
        switch (read_some(client.pipe.get(), client.received, wanted - client.received.size(), 0s)) {
            case IoResult::kDone: continue;
            case IoResult::kTimedOut: return Reading::kWaiting;
            default: return Reading::kBroken;
        }
    }
}

enum class Progress { kWaiting, kWhole, kGone };

/// Where a client stands after a look at its pipe. One that breaks off, asks too much or runs out of time is gone.
Progress progress_of(Client& client, bool readable) {
    switch (readable ? take_in(client) : Reading::kWaiting) {
        case Reading::kWhole: return Progress::kWhole;
        case Reading::kTooLong: debug_output("server: read err: 0x%x \n", EMSGSIZE); return Progress::kGone;
        case Reading::kBroken:
            debug_output("server: read err: 0x%x \n", EPIPE);
            debug_output("server: read, pipe broken, goto loopup, err: 0x%x \n", EPIPE);
            return Progress::kGone;
        case Reading::kWaiting: break;
    }
    if (!client.deadline.passed())
        return Progress::kWaiting;
    debug_output("server: read err: 0x%x \n", ETIMEDOUT);
    return Progress::kGone;
}

using Clients = std::list<Client>;

/// The first request of each user, then the second of each, and so on: nobody's many requests go before another
/// user's one.
std::vector<Clients::iterator> in_turns(const std::vector<Clients::iterator>& clients) {
    std::map<uid_t, size_t> counted;
    std::vector<std::pair<size_t, Clients::iterator>> ranked;
    for (const Clients::iterator client : clients)
        ranked.emplace_back(counted[client->peer.uid]++, client);
    std::ranges::stable_sort(ranked, {}, &std::pair<size_t, Clients::iterator>::first);
    std::vector<Clients::iterator> ordered;
    for (const auto& [rank, client] : ranked)
        ordered.push_back(client);
    return ordered;
}

void answer(RelayDesk& desk, const Client& client) {
    PipeRelayMessage request = keycore::decode_message(client.received);
    const PipeRelayMessage reply = desk.DealClientCmd(client.peer, request);
    request.wipe_data();
    // The reply fits into the socket's buffer, which nothing else uses: waiting here would hold up the others.
    write_message(client.pipe, reply, 0s);
}

int poll_timeout(const Clients& waiting, const PipeFinder& finder) {
    int timeout = finder.notified() ? -1 : static_cast<int>(std::chrono::milliseconds(kLookInterval).count());
    for (const Client& client : waiting)
        timeout = timeout < 0 ? client.deadline.poll_timeout() : std::min(timeout, client.deadline.poll_timeout());
    return timeout;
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
    PipeFinder finder;
    Clients waiting;
    const auto take = [&](const char* name) {
        auto claimed = claim(finder.folder(), name);
        if (!claimed)
            return;
        const auto uid = claimed->peer.uid;
        if (std::ranges::count_if(waiting, [&](const Client& client) { return client.peer.uid == uid; }) <
            static_cast<std::ptrdiff_t>(kMaxWaitingOfAUser))
            waiting.emplace_back(std::move(*claimed));
        else
            debug_output("server: uid %u has too many requests under way\n", uid);
    };

    finder.look(take);
    for (;;) {
        std::vector<pollfd> watched{{m_stop.fd(), POLLIN, 0}, {finder.notices(), POLLIN, 0}};
        for (const Client& client : waiting)
            watched.push_back({client.pipe.get(), POLLIN, 0});
        // A failed poll leaves every revents 0, which the rest takes for "nothing has come".
        poll(watched.data(), watched.size(), poll_timeout(waiting, finder));
        if (watched[0].revents != 0)
            break;
        std::vector<Clients::iterator> whole;
        auto pipe = watched.begin() + 2;
        for (auto client = waiting.begin(); client != waiting.end(); ++pipe) {
            const Progress progress = progress_of(*client, pipe->revents != 0);
            if (progress == Progress::kWhole)
                whole.push_back(client);
            client = progress == Progress::kGone ? waiting.erase(client) : std::next(client);
        }
        for (const Clients::iterator client : in_turns(whole)) {
            answer(m_desk, *client);
            waiting.erase(client);
        }
        if (!finder.notified() || watched[1].revents != 0)
            finder.look(take);
    }
}

}  // namespace padservice
