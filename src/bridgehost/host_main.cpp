// The bridge host: one for each user, on the loopback addresses, holding the controls that this user's web pages
// script.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "bridgehost/bridge_server.h"
#include "bridgehost/host_identity.h"
#include "common/app_folders.h"
#include "common/log.h"
#include "platform/folders.h"
#include "platform/instance_lock.h"
#include "platform/library.h"

namespace {

/// Libraries stay loaded while the host runs: their instances may outlive the page that made them by a little.
class ControlLibraries {
public:
    explicit ControlLibraries(const web::BridgeSettings& settings) : m_settings(settings) {}

    std::unique_ptr<web::PageControl> create(const std::string& class_name, std::shared_ptr<web::EventSink> sink) {
        const std::string name = m_settings.library_of(class_name);
        if (name.empty())
            return nullptr;
        const std::lock_guard lock(m_mutex);
        auto [entry, added] = m_loaded.try_emplace(name);
        if (added)
            entry->second = platform::Library::named(name);
        web::CreateControl* make = entry->second.function<web::CreateControl>(web::kCreateControl);
        if (!make) {
            QZ_LOG(kError) << "control library " << name << " cannot be used: " << entry->second.error();
            return nullptr;
        }
        auto control = make(class_name, std::move(sink));
        if (!control)
            QZ_LOG(kError) << "control library " << name << " could not make " << class_name;
        return control;
    }

private:
    const web::BridgeSettings& m_settings;
    std::mutex m_mutex;
    std::map<std::string, platform::Library> m_loaded;
};

/// Ends the host on SIGTERM and SIGINT, from a thread of its own, as `stop` may not run in a signal handler.
void stop_on_signals(web::BridgeServer& server) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([&server, signals] {
        int number = 0;
        sigwait(&signals, &number);
        server.stop();
    }).detach();
}

constexpr char kInstanceName[] = "WebBridgeHost";
/// Where the running host says where it is, for a second start to tell.
constexpr char kWhereName[] = "WebBridgeHost.where";
constexpr char kRestart[] = "systemctl --user restart WebBridgeHost";

/// The folder that names what the host reads and writes and is not the user's own, or nothing. The variables that
/// say where the folders of this user are, if set, must name folders of this user too (root started with another
/// user's variables would write into that user's folders and read that user's list of sites, and a HOME or data
/// folder of another user would have that user's browsers and files changed).
std::optional<platform::Path> foreign_folder(const platform::Path& home) {
    if (home.empty() || !platform::is_users_own_folder(home))
        return home;
    if (!platform::is_users_own_folder(platform::data_home()))
        return platform::data_home();
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
        if (const char* folder = secure_getenv(variable);
            folder && *folder == '/' && !platform::is_users_own_folder(folder))
            return platform::Path(folder);
    return std::nullopt;
}

platform::Path where_file() {
    return platform::runtime_folder() / kWhereName;
}

/// The running host's own words, "pid N, port P, home H". A file that a host left when it was killed names a pid
/// that is not the holder's, and says nothing then.
std::string where_it_runs(const platform::InstanceLock& lock) {
    const auto pid = lock.holder();
    const std::string named = "pid " + (pid ? std::to_string(*pid) : std::string("unknown"));
    if (const auto text = platform::read_file(where_file()); text && pid)
        if (const std::string where(as_text(*text)); where.starts_with(named + ", "))
            return where;
    return named;
}

}  // namespace

int main() {
    // The controls that the host loads talk to servers and programs of their own (the seal server over TLS, the
    // reader through pipes); one that goes away in the middle must fail that one call, not end the host and every
    // page with it. (The host's own listener sends without the signal, and needs no such help.)
    signal(SIGPIPE, SIG_IGN);
    // Before anything is written there: the log too goes below the data folder.
    const platform::Path home = platform::home_folder();
    if (const auto foreign = foreign_folder(home)) {
        std::cerr << "WebBridgeHost: the folder " << *foreign
                  << " is not this user's own; start the host as the user whose browsers it serves\n";
        return 1;
    }
    QZLog log;
    if (log.open(get_log_folder({}) / "WebBridgeHost.log"))
        log.make_current();
    // One host for each user: a second would share the port with the first and answer part of a page's calls.
    platform::InstanceLock lock(kInstanceName);
    if (lock.exists() && !lock.try_take()) {
        std::cerr << "WebBridgeHost: this user's host runs already (" << where_it_runs(lock) << "); " << kRestart
                  << " starts it again.\n";
        return 1;
    }
    // What an earlier host that was killed left says nothing of this one.
    if (lock.exists())
        platform::remove_file(where_file());
    const web::BridgeSettings settings =
        web::BridgeSettings::load(platform::program_folder(), platform::config_folder());
    // The first start makes the host's certificate and has this user's browsers trust it.
    const web::HostIdentity identity = web::host_identity(platform::data_home() / "vemo" / "WebBridge");
    if (identity.certificate_pem.empty()) {
        std::cerr << "WebBridgeHost: cannot make or read its certificate in " << platform::data_home() / "vemo"
                  << "\n";
        return 1;
    }
    if (web::trust_in_browsers(identity, home).empty())
        std::cerr << "WebBridgeHost: no browser of this user was told to trust the host (is libnss3-tools "
                     "installed?); pages cannot reach it until one is\n";
    ControlLibraries libraries(settings);
    web::BridgeServer server(settings, identity,
                             [&](const std::string& class_name, std::shared_ptr<web::EventSink> sink) {
                                 return libraries.create(class_name, std::move(sink));
                             });
    if (!server.bind()) {
        std::cerr << "WebBridgeHost: port " << settings.port
                  << " of 127.0.0.1 is taken by another program; move the host with [Bridge] Port= in "
                     "~/.config/vemo/WebBridge.ini\n";
        return 1;
    }
    stop_on_signals(server);
    std::ostringstream where;
    where << "pid " << getpid() << ", port " << server.port() << ", home " << home.native();
    if (lock.exists())
        (void)platform::replace_file(where_file(), where.str(), platform::Access::kOwnerOnly);
    QZ_LOG(kInfo) << "listening on port " << server.port() << " for " << settings.origins.size() << " origins";
    std::cout << "listening on port " << server.port() << std::endl;
    server.serve();
    if (lock.exists())
        platform::remove_file(where_file());
    return 0;
}
