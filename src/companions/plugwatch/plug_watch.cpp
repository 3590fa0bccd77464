/*
 * Runs a thread that waits for USB notices and sends each to the registered window.
 * registerMonitor starts the system monitor before the thread, so a failure there still reaches
 * the caller. Owner and thread share a Watch, whose mutex orders a delivery against a stop.
 * Depending on that order, stop() joins the thread or lets it finish alone.
 */
#include "PlugWatch.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "common/app_config.h"
#include "common/app_folders.h"
#include "common/log.h"
#include "devices/usb.h"

namespace {

using namespace platform;

constexpr uint32_t kNoProgramFolder = 0x07020001;
constexpr uint32_t kNoConfiguration = 0x07020002;
constexpr int kLowestMessage = 0x401;

[[noreturn]] void cannot_start(uint32_t code) {
    std::fprintf(stderr, "PlugWatch cannot start: 0x%08X\n", code);
    std::abort();
}

/// What the watcher thread shares with its owner. The thread keeps it alive, as it may outlast the stop.
struct Watch {
    WindowHandle target;
    uint32_t message;
    Waker stop;
    std::mutex mutex;
    bool delivering = false;
};

void WatcherThread(const std::shared_ptr<Watch>& watch, const std::shared_ptr<PlugMonitor>& monitor) {
    // Stays valid for the receiver because it outlives each pass of the loop, and the message is
    // sent, not posted.
    PlugEvent event{};
    while (const auto notice = monitor->next(Deadline::never(), &watch->stop)) {
        if (notice->kind != PlugNotice::Kind::kUsbDevice)
            continue;
        event = {notice->id.vendor, notice->id.product, notice->arrived ? kPlugArrived : kPlugRemoved};
        QZ_LOG(kInfo) << "usb device " << (notice->arrived ? "arrived" : "removed") << ", vid = " << event.vendorId
                      << ", pid = " << event.productId;
        // Test and flag share one lock, so stop() meets either a delivery under way or a thread
        // that will send nothing more. The lock is released for the sending itself, as the handler
        // may call stop() and would wait for it for ever.
        std::unique_lock lock(watch->mutex);
        if (watch->stop.raised())
            return;
        watch->delivering = true;
        lock.unlock();
        send_message(watch->target, {watch->message, 0, reinterpret_cast<int64_t>(&event)});
        lock.lock();
        watch->delivering = false;
    }
}

}  // namespace

struct PlugWatch::Registration {
    std::shared_ptr<Watch> watch;
    std::thread thread;

    // A second call finds no joinable thread and does nothing, so the destructor may follow
    // unregisterMonitor.
    void stop() {
        if (!thread.joinable())
            return;
        std::unique_lock lock(watch->mutex);
        watch->stop.raise();
        const bool delivering = watch->delivering;
        lock.unlock();
        // A watcher that is delivering waits for the target's thread, most likely this one. It sends nothing more
        // and ends once that notice has been handled.
        delivering ? thread.detach() : thread.join();
        // registerMonitor takes an empty pointer to mean that no watch runs, so a new one can
        // start.
        watch.reset();
    }
};

PlugWatch::PlugWatch() : m_registration(std::make_unique<Registration>()) {
    if (get_module_folder().empty())
        cannot_start(kNoProgramFolder);
    AppConfig config;
    if (!config.load())
        cannot_start(kNoConfiguration);
    config.read_values();
    // A log the process already has stays in use, and no start line is written.
    if (!QZLog::current() && open_module_log("PlugWatch.log", config.CachePath))
        QZ_LOG(kInfo) << "Start to log......";
}

PlugWatch::~PlugWatch() {
    m_registration->stop();
    QZ_LOG(kInfo) << "Finish to logging......";
}

bool PlugWatch::registerMonitor(WindowHandle target, int message) {
    if (!is_window(target) || message < kLowestMessage)
        return false;
    if (m_registration->watch)
        return true;
    std::shared_ptr<PlugMonitor> monitor = PlugMonitor::start();
    if (!monitor) {
        QZ_LOG(kError) << "the system gives no device notices";
        return false;
    }
    auto watch = std::make_shared<Watch>();
    watch->target = target;
    watch->message = static_cast<uint32_t>(message);
    m_registration->watch = watch;
    m_registration->thread = std::thread(WatcherThread, watch, monitor);
    return true;
}

bool PlugWatch::unregisterMonitor() {
    m_registration->stop();
    return true;
}
