// PadService: lends its access to the signing pad to processes that may not open the pad themselves.

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <list>

#include "devices/usb.h"
#include "platform/debug_output.h"
#include "registration.h"
#include "relay_thread.h"

namespace {

using namespace padservice;
using platform::debug_output;

constexpr size_t kMaxRelayThreads = 16;

/// Under the service manager, standard output is the journal.
void log_event(const char* text) {
    std::puts(text);
    std::fflush(stdout);
}

/// One thread for each device, and always one: a request that finds no device is owed an answer too.
void match_threads_to_devices(std::list<RelayThread>& threads, RelayDesk& desk) {
    const size_t wanted = std::clamp<size_t>(desk.syncDevList(), 1, kMaxRelayThreads);
    while (threads.size() < wanted)
        threads.emplace_back(desk);
    while (threads.size() > wanted)
        threads.pop_front();
}

void Run(const platform::Waker& stop) {
    debug_output("ServiceModule::Run() \n");
    RelayDesk desk;
    std::list<RelayThread> threads;
    const auto monitor = platform::PlugMonitor::start();
    match_threads_to_devices(threads, desk);
    log_event("Service started");

    while (const auto notice = monitor ? monitor->next(platform::Deadline::never(), &stop) : std::nullopt) {
        debug_output("WM_DEVICE_CHANGE 0 \n");
        if (notice->kind == platform::PlugNotice::Kind::kScsi) {
            debug_output("WM_DEVICE_CHANGE 1 \n");
            match_threads_to_devices(threads, desk);
        }
    }
    wait_readable(stop.fd(), platform::Deadline::never());
}

/// Must be called before there are threads, which inherit the blocking.
std::optional<sigset_t> take_over_control_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int number : {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGUSR2})
        sigaddset(&signals, number);
    return pthread_sigmask(SIG_BLOCK, &signals, nullptr) == 0 ? std::optional(signals) : std::nullopt;
}

void wait_for_stop_request(const sigset_t& signals) {
    for (int number = 0; sigwait(&signals, &number) == 0 && number != SIGTERM && number != SIGINT;)
        log_event("Bad service request");
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (const std::optional<bool> worked = run_registration_switch(argv[i]))
            return *worked ? 0 : 1;

    if (!prepare_relay_folder()) {
        std::fprintf(stderr, "PadService: %s is missing, another user's, or open to everybody\n",
                     keycore::relay_folder().c_str());
        return 1;
    }
    const auto signals = take_over_control_signals();
    if (!signals) {
        log_event("Handler not installed");
        return 1;
    }
    platform::Waker stop;
    std::thread service([&] { Run(stop); });
    wait_for_stop_request(*signals);
    stop.raise();
    service.join();
    log_event("Service stopped");
    return 0;
}
