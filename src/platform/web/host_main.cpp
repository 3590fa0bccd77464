// The bridge host: one for each user, on 127.0.0.1, holding the controls that this user's web pages script.

#include <csignal>
#include <iostream>
#include <map>
#include <thread>

#include "common/app_folders.h"
#include "common/log.h"
#include "platform/folders.h"
#include "platform/library.h"
#include "web/bridge_server.h"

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

}  // namespace

int main() {
    QZLog log;
    if (log.open(get_log_folder({}) / "WebBridgeHost.log"))
        log.make_current();
    const web::BridgeSettings settings =
        web::BridgeSettings::load(platform::program_folder(), platform::config_folder());
    ControlLibraries libraries(settings);
    web::BridgeServer server(settings, [&](const std::string& class_name, std::shared_ptr<web::EventSink> sink) {
        return libraries.create(class_name, std::move(sink));
    });
    if (!server.bind()) {
        std::cerr << "WebBridgeHost: port " << settings.port
                  << " of 127.0.0.1 is taken; is the host running already?\n";
        return 1;
    }
    stop_on_signals(server);
    QZ_LOG(kInfo) << "listening on port " << server.port() << " for " << settings.origins.size() << " origins";
    std::cout << "listening on port " << server.port() << std::endl;
    server.serve();
    return 0;
}
