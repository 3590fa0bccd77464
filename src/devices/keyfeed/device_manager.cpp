/*
 * Turns HID plug notices and input reports into events for registered handlers. A watcher thread
 * keeps the device list current, a thread for each opened device and report registration reads
 * reports, and both kinds put events on one queue that a single dispatcher thread empties, so one
 * manager's handlers never overlap. m_mutex guards devices and registrations, m_queue_mutex the
 * queue; where both are needed, m_mutex is taken first. Call start() before add(), since add()
 * looks only at devices already listed and stop() forgets the registrations.
 */
#include "device_manager.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace keyfeed {
namespace {

using namespace platform;

/// Any permutation of the bytes serves, as long as the registration and its check agree.
constexpr std::array<uint8_t, 256> kSubstitution = [] {
    std::array<uint8_t, 256> table{};
    // 167 is odd, so b * 167 + 91 modulo 256 hits each byte value once: 0 gives 91, 1 gives 2, 2
    // gives 169.
    for (int b = 0; b < 256; ++b)
        table[b] = static_cast<uint8_t>(b * 167 + 91);
    return table;
}();

uint32_t substituted_sum(const void* data, size_t size) {
    uint32_t sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum += kSubstitution[static_cast<const uint8_t*>(data)[i]];
    return sum;
}

}  // namespace

bool DeviceFilter::matches(const HidInfo& device) const {
    const HidCollection& reports = device.collection;
    // Only fields whose flag is set are compared, so flags of 0 match every device.
    return (!(flags & kVendor) || device.id.vendor == vendor) &&
           (!(flags & kProduct) || device.id.product == product) &&
           (!(flags & kUsagePage) || reports.usage_page == usage_page) &&
           (!(flags & kUsage) || reports.usage == usage) && !(flags & (kVersion | kVersionRange));
}

uint32_t check_value(const DeviceFilter& filter, Handler handler, uint32_t tag) {
    // DeviceFilter is eight uint16_t fields without padding, so its bytes are fully determined.
    // The handler adds the bytes of its address.
    return substituted_sum(&filter, sizeof filter) + substituted_sum(&handler, sizeof handler) +
           substituted_sum(&tag, sizeof tag);
}

bool DeviceManager::start(std::unique_ptr<PlugMonitor> monitor) {
    {
        const std::scoped_lock lock(m_mutex);
        for (const HidInfo& device : hid_devices())
            m_devices.push_back({device, {}});
    }
    m_finishing = false;
    m_stop_watching.clear();
    // Assigning over a running std::thread terminates the process, so a started manager must be
    // stopped before the next start().
    m_dispatcher = std::thread([this] { dispatch(); });
    if (monitor)
        m_watcher =
            std::thread([this, monitor = std::shared_ptr<PlugMonitor>(std::move(monitor))] { watch(*monitor); });
    return true;
}

void DeviceManager::stop() {
    // The watcher goes first, so that no new reader appears, and it is joined without m_mutex
    // because arrived() and removed() take it. A handler must not call stop(): it runs on the
    // dispatcher thread, which cannot join itself.
    m_stop_watching.raise();
    if (m_watcher.joinable())
        m_watcher.join();
    {
        const std::scoped_lock lock(m_queue_mutex);
        m_finishing = true;
        m_queued.notify_all();
    }
    if (m_dispatcher.joinable())
        m_dispatcher.join();
    const std::scoped_lock lock(m_mutex);
    m_registrations.clear();
    // Destroying the readers joins their threads, which may still be inside queue(); taking
    // m_queue_mutex before this would deadlock. What they queued meanwhile is dropped below.
    m_devices.clear();
    const std::scoped_lock queue_lock(m_queue_mutex);
    m_queue.clear();
}

int DeviceManager::add(Registration registration) {
    if (registration.check != check_value(registration.filter, registration.handler, registration.tag))
        return -1;
    const std::scoped_lock lock(m_mutex);
    int count = 0;
    for (Known& device : m_devices) {
        if (!registration.filter.matches(device.info))
            continue;
        ++count;
        if (registration.kind == Registration::Kind::kReport)
            start_reader(device, registration);
    }
    m_registrations.push_back({registration, count});
    return registration.kind == Registration::Kind::kConnection ? count : 0;
}

void DeviceManager::start_reader(Known& device, const Registration& registration) {
    auto opened = HidDevice::open(device.info);
    if (!opened.device)
        return;
    auto reader = std::make_unique<Reader>();
    // The Reader lives on the heap, so the reference to its stop stays valid after the move into
    // the list. The thread takes m_queue_mutex but never m_mutex, so it can be joined with m_mutex
    // held.
    reader->thread = std::thread([this, &stop = reader->stop, handler = registration.handler, tag = registration.tag,
                                  hid = std::shared_ptr<HidDevice>(std::move(opened.device))] {
        Bytes report;
        while (hid->read(report, Deadline::never(), &stop) == IoResult::kDone)
            queue(handler, {Event::Kind::kReport, tag, 0, report});
    });
    device.readers.push_back(std::move(reader));
}

void DeviceManager::watch(PlugMonitor& monitor) {
    while (const auto notice = monitor.next(Deadline::never(), &m_stop_watching)) {
        if (notice->kind != PlugNotice::Kind::kHid)
            continue;
        notice->arrived ? arrived(notice->path) : removed(notice->path);
    }
}

void DeviceManager::arrived(const std::string& path) {
    const std::scoped_lock lock(m_mutex);
    // One that came while the devices were first listed is known already.
    if (std::ranges::any_of(m_devices, [&](const Known& known) { return known.info.path == path; }))
        return;
    for (const HidInfo& info : hid_devices()) {
        if (info.path != path)
            continue;
        Known& device = m_devices.emplace_back(Known{info, {}});
        for (Registered& registered : m_registrations) {
            if (!registered.registration.filter.matches(info))
                continue;
            // Queued before the reader starts, so the handler hears of the device before its first
            // report. With one matching device known, a second gives a count of 2.
            queue(registered.registration.handler,
                  {Event::Kind::kConnection, registered.registration.tag, ++registered.count, {}});
            if (registered.registration.kind == Registration::Kind::kReport)
                start_reader(device, registered.registration);
        }
    }
}

void DeviceManager::removed(const std::string& path) {
    const std::scoped_lock lock(m_mutex);
    for (auto device = m_devices.begin(); device != m_devices.end();) {
        if (device->info.path != path) {
            ++device;
            continue;
        }
        for (Registered& registered : m_registrations)
            if (registered.registration.filter.matches(device->info))
                queue(registered.registration.handler,
                      {Event::Kind::kConnection, registered.registration.tag, --registered.count, {}});
        device = m_devices.erase(device);  // stops its readers and waits for them
    }
}

void DeviceManager::queue(Handler handler, Event event) {
    const std::scoped_lock lock(m_queue_mutex);
    m_queue.emplace_back(handler, std::move(event));
    m_queued.notify_one();
}

void DeviceManager::dispatch() {
    for (;;) {
        std::unique_lock lock(m_queue_mutex);
        m_queued.wait(lock, [this] { return m_finishing || !m_queue.empty(); });
        if (m_finishing)
            return;
        // The pair is moved into a local before pop_front() destroys the element, and the lock is
        // released so that a slow handler does not hold up queue().
        auto [handler, event] = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        if (handler)
            handler(event);
    }
}

}  // namespace keyfeed
