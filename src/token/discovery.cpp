#include "discovery.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/folders.h"
#include "trace.h"

namespace token::devices {
namespace {

using namespace std::chrono_literals;

constexpr auto kPassInterval = 500ms;
constexpr auto kLongestWait = 5s;

class Monitor {
public:
    /// As the library unloads. Devices and handles stay as they are: a caller may still hold them, and PC/SC may
    /// already be gone.
    ~Monitor() {
        if (!m_thread.joinable())
            return;
        const Trace scope("CGmTokenApp::ExitInstance()");
        scope.message("Stop Mornitor\n");
        {
            const std::scoped_lock lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        m_thread.join();
        scope.message("x x x GmToken is end. x x x\n");
    }

    void start() {
        std::unique_lock lock(m_mutex);
        if (!m_thread.joinable()) {
            const Trace scope("MornitorDevicesControl::StartMornitor()\n");
            scope.message("PCSC[%s] is configed.\n", kReaderFamily);
            scope.message("SCSI[%s] is configed.\n", kScsiFamily);
            m_thread = std::thread([this] { run(); });
        }
        m_changed.wait_for(lock, kLongestWait, [this] { return m_done > 0; });
    }

    void wait_for_visit() {
        std::unique_lock lock(m_mutex);
        const uint64_t wanted = m_started + 1;
        m_wake = true;
        m_changed.notify_all();
        m_changed.wait_for(lock, kLongestWait, [&] { return m_done >= wanted || m_stopping; });
    }

    std::shared_ptr<Device> find(const std::string& name) {
        const std::scoped_lock lock(m_list_mutex);
        const auto found = m_devices.find(name);
        return found != m_devices.end() ? found->second : null_device();
    }

    std::shared_ptr<Device> at(size_t index) {
        const std::scoped_lock lock(m_list_mutex);
        if (index >= m_devices.size())
            return null_device();
        return std::next(m_devices.begin(), static_cast<long>(index))->second;
    }

private:
    void run() {
        const Trace scope(text("MornitorProc(0x%x)\n", 0));
        for (;;) {
            {
                std::unique_lock lock(m_mutex);
                if (m_stopping)
                    return;
                ++m_started;
            }
            pass(scope);
            std::unique_lock lock(m_mutex);
            ++m_done;
            m_changed.notify_all();
            m_changed.wait_for(lock, kPassInterval, [this] { return m_stopping || m_wake; });
            m_wake = false;
            scope.message("----Mornitor heart beat!\n");
        }
    }

    void pass(const Trace& scope) {
        {
            const std::scoped_lock lock(m_list_mutex);
            for (auto device = m_devices.begin(); device != m_devices.end();) {
                if (device->second->present()) {
                    ++device;
                    continue;
                }
                scope.message("Device(%s) has been removed\n", device->first.c_str());
                device = m_devices.erase(device);
            }
        }
        for (const std::string& reader : pcsc_readers(kReaderFamily))
            add(
                reader, [&] { return pcsc_device(reader); }, "PCSC", scope);
        for (const std::string& path : scsi_units(kScsiFamily))
            add(
                path, [&] { return scsi_device(path); }, "SCSI", scope);
    }

    template <typename Make>
    void add(const std::string& name, Make make, const char* kind, const Trace& scope) {
        const std::scoped_lock lock(m_list_mutex);
        if (m_devices.contains(name))
            return;
        m_devices.emplace(name, make());
        scope.message("New %s device(%s) arrive!\n", kind, name.c_str());
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    uint64_t m_started = 0;
    uint64_t m_done = 0;
    bool m_wake = false;
    bool m_stopping = false;
    std::thread m_thread;

    std::mutex m_list_mutex;
    std::map<std::string, std::shared_ptr<Device>> m_devices;
};

/// What the monitor thread uses must outlive it, so it is made first.
bool prepare_for_monitor() {
    null_device();
    (void)platform::temp_folder();
    (void)platform::NamedLock(kTraceFileName);
    return true;
}

Monitor& monitor() {
    [[maybe_unused]] static const bool prepared = prepare_for_monitor();
    static Monitor instance;
    return instance;
}

}  // namespace

void start() {
    monitor().start();
}

std::shared_ptr<Device> find(const std::string& name) {
    return monitor().find(name);
}

std::shared_ptr<Device> at(size_t index) {
    return monitor().at(index);
}

void wait_for_visit() {
    const Trace scope("wait_for_visit()");
    monitor().wait_for_visit();
}

}  // namespace token::devices
