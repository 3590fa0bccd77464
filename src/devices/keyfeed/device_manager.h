#pragma once

#include <condition_variable>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "devices/hid.h"

namespace keyfeed {

/// The 16 bytes by which a registration chooses its HID devices.
struct DeviceFilter {
    enum Flags : uint16_t {
        kVendor = 1 << 0,
        kProduct = 1 << 1,
        kUsagePage = 1 << 2,
        kUsage = 1 << 3,
        kVersion = 1 << 4,
        kVersionRange = 1 << 5,
    };
    uint16_t flags = 0;
    uint16_t reserved = 0;
    uint16_t vendor = 0;
    uint16_t product = 0;
    uint16_t usage_page = 0;
    uint16_t usage = 0;
    uint16_t version = 0;  ///< or the lowest of the range
    uint16_t upper_version = 0;

    /// The seam does not tell the version number, so a filter that asks for one matches nothing.
    bool matches(const platform::HidInfo& device) const;
};
static_assert(sizeof(DeviceFilter) == 16);

struct Event {
    enum class Kind { kConnection, kReport };
    Kind kind;
    uint32_t tag;
    int count = 0;  ///< matching devices connected, for kConnection
    Bytes report;   ///< id first, for kReport
};

using Handler = void (*)(const Event&);

struct Registration {
    enum class Kind { kConnection, kReport };
    DeviceFilter filter;
    Kind kind;
    Handler handler;
    uint32_t tag;
    uint32_t check;  ///< check_value of the three fields above
};

/// A sum of the filter, handler and tag bytes through a substitution table: catches a registration that was made
/// from stale or foreign memory.
uint32_t check_value(const DeviceFilter& filter, Handler handler, uint32_t tag);

/// Watches the HID devices, reads the matching ones on a thread each, and hands every event to its handler on one
/// dispatcher thread, in order of arrival.
class DeviceManager {
public:
    ~DeviceManager() { stop(); }

    /// Lists the devices present. `monitor` has watched since before the call, so that nothing plugged in meanwhile is
    /// missed; an interface that it announces and that the listing holds already is added once.
    bool start(std::unique_ptr<platform::PlugMonitor> monitor = platform::PlugMonitor::start());
    void stop();

    /// -1 when the check value is wrong. A connection registration gets the number of matching devices; a report
    /// registration starts reading them and gets 0.
    int add(Registration registration);

private:
    struct Reader {
        platform::Waker stop;
        std::thread thread;

        ~Reader() {
            stop.raise();
            if (thread.joinable())
                thread.join();
        }
    };
    struct Known {
        platform::HidInfo info;
        std::list<std::unique_ptr<Reader>> readers;
    };
    struct Registered {
        Registration registration;
        int count = 0;
    };

    void watch(platform::PlugMonitor& monitor);
    void arrived(const std::string& path);
    void removed(const std::string& path);
    void start_reader(Known& device, const Registration& registration);
    void queue(Handler handler, Event event);
    void dispatch();

    std::mutex m_mutex;  // guards the devices and the registrations
    std::list<Known> m_devices;
    std::list<Registered> m_registrations;

    std::mutex m_queue_mutex;
    std::condition_variable m_queued;
    std::deque<std::pair<Handler, Event>> m_queue;
    bool m_finishing = false;
    std::thread m_dispatcher;

    platform::Waker m_stop_watching;
    std::thread m_watcher;
};

}  // namespace keyfeed
