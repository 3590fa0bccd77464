/*
 * Keeps a list of plugged-in tokens up to date from one background thread, while callers look
 * devices up by name or position. Each pass drops the devices that are gone, then searches each
 * configured kind and adds the names not yet listed. Callers only read the list, which has its own
 * lock; the monitor's mutex guards the pass counters and flags by which callers wait for a pass or
 * hurry one. start has to come first, as lookups do not start the thread.
 */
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
// Limits how long start and wait_for_visit block, so a slow scan cannot hang a caller; both then
// return without saying that the pass is unfinished.
constexpr auto kLongestWait = 5s;

/// The devices found, in name order. The monitor thread changes it while callers read it.
class Devs {
public:
    /// A device of a name already listed is kept, and the new one dropped.
    void add(const std::shared_ptr<AbstractDev>& device) {
        const std::scoped_lock lock(m_mutex);
        m_devices.try_emplace(device->deviceName(), device);
    }

    bool contains(const std::string& name) const {
        const std::scoped_lock lock(m_mutex);
        return m_devices.contains(name);
    }

    std::shared_ptr<AbstractDev> find(const std::string& name) const {
        const std::scoped_lock lock(m_mutex);
        const auto found = m_devices.find(name);
        // The caller shares ownership, so the device object stays valid even if the monitor drops
        // it from the list a moment later.
        return found != m_devices.end() ? found->second : null_device();
    }

    // A position holds only until the list next changes: a new device whose name sorts earlier
    // shifts those behind it. An index past the end gives the null device.
    std::shared_ptr<AbstractDev> at(size_t index) const {
        const std::scoped_lock lock(m_mutex);
        if (index >= m_devices.size())
            return null_device();
        return std::next(m_devices.begin(), static_cast<long>(index))->second;
    }

    /// Drops every device that is no longer there, and names them.
    std::vector<std::string> removeAbsent() {
        // The lock is held while each device is asked whether it is present, so lookups wait until
        // all have answered.
        const std::scoped_lock lock(m_mutex);
        std::vector<std::string> removed;
        for (auto device = m_devices.begin(); device != m_devices.end();) {
            if (device->second->isPresent()) {
                ++device;
                continue;
            }
            // The name is copied before the erase, which destroys the key; erase then gives the
            // next entry to look at.
            removed.push_back(device->first);
            device = m_devices.erase(device);
        }
        return removed;
    }

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<AbstractDev>> m_devices;
};

/// A kind of device that the monitor looks for, with the text that picks out the token family among them.
class DevConfig {
public:
    explicit DevConfig(std::string name) : m_name(std::move(name)) {}
    virtual ~DevConfig() = default;

    std::optional<std::string> configuredName() const { return m_name.empty() ? std::nullopt : std::optional(m_name); }
    virtual DeviceKind kind() const = 0;
    virtual bool useCdRomInterface() const { return false; }

private:
    const std::string m_name;
};

/// Readers whose names contain the text.
class PcscConfig final : public DevConfig {
public:
    using DevConfig::DevConfig;
    DeviceKind kind() const override { return DeviceKind::kPcsc; }
};

/// SCSI units whose hardware ids contain the text, among CD-ROM units or among disks.
class ScsiConfig final : public DevConfig {
public:
    ScsiConfig(std::string scsi_id, bool cd_rom) : DevConfig(std::move(scsi_id)), m_cd_rom(cd_rom) {}
    DeviceKind kind() const override { return DeviceKind::kScsi; }
    bool useCdRomInterface() const override { return m_cd_rom; }

private:
    const bool m_cd_rom;
};

class Monitor {
public:
    /// As the library unloads. Devices and handles stay as they are: a caller may still hold them, and PC/SC may
    /// already be gone.
    ~Monitor() {
        // Without a start there is no thread to stop, and nothing is logged.
        if (!m_thread.joinable())
            return;
        const LogFunc scope("CGmTokenApp::ExitInstance()");
        scope.message("Stop Mornitor\n");
        {
            // The flag is set under the mutex so that the thread cannot miss it between testing
            // its condition and going to sleep. The mutex is released before the join, because run
            // needs it to finish.
            const std::scoped_lock lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        m_thread.join();
        scope.message("x x x GmToken is end. x x x\n");
    }

    void start() {
        std::unique_lock lock(m_mutex);
        // Tested under the mutex, so that two first callers start only one thread. The
        // configurations are complete before the thread exists, which lets pass read them without
        // a lock.
        if (!m_thread.joinable()) {
            const LogFunc scope("MornitorDevicesControl::StartMornitor()\n");
            m_configs.push_back(std::make_unique<PcscConfig>(kReaderFamily));
            scope.message("PCSC[%s] is configed.\n", kReaderFamily);
            m_configs.push_back(std::make_unique<ScsiConfig>(kScsiFamily, true));
            scope.message("SCSI[%s] is configed.\n", kScsiFamily);
            m_thread = std::thread([this] { run(); });
        }
        // Waiting releases the mutex, which the new thread needs to begin its first pass. Once a
        // pass has ended, later calls return at once.
        m_changed.wait_for(lock, kLongestWait, [this] { return m_done > 0; });
    }

    void wait_for_visit() {
        std::unique_lock lock(m_mutex);
        // A pass already running may have searched before the token was plugged in, so its end
        // does not count. If pass 7 is running, m_started is 7 and the caller waits until m_done
        // is 8.
        const uint64_t wanted = m_started + 1;
        // Ends the pause between passes early. If a pass is running, the flag stays set and the
        // pause after it is skipped.
        m_wake = true;
        // Waiting callers and the monitor thread share this condition variable, so waking just one
        // could wake the wrong one.
        m_changed.notify_all();
        m_changed.wait_for(lock, kLongestWait, [&] { return m_done >= wanted || m_stopping; });
    }

    const Devs& devs() const { return m_devs; }

private:
    void run() {
        const LogFunc scope(LogString("MornitorProc(0x%x)\n", 0));
        for (;;) {
            {
                std::unique_lock lock(m_mutex);
                if (m_stopping)
                    return;
                ++m_started;
            }
            // Runs without m_mutex, so that callers can ask for a visit and the destructor can ask
            // for a stop during a slow search.
            pass(scope);
            std::unique_lock lock(m_mutex);
            ++m_done;
            m_changed.notify_all();
            m_changed.wait_for(lock, kPassInterval, [this] { return m_stopping || m_wake; });
            // Cleared before the next pass is counted as started, under the same hold of the mutex
            // as the wait, so that one request does not keep the thread from pausing again.
            m_wake = false;
            scope.message("----Mornitor heart beat!\n");
        }
    }

    void pass(const LogFunc& scope) {
        // Removal comes before the search because scan skips listed names. A device found absent
        // here and back by the time of the search gets a new object in the same pass.
        for (const std::string& name : m_devs.removeAbsent())
            scope.message("Device(%s) has been removed\n", name.c_str());
        for (size_t number = 0; number < m_configs.size(); ++number) {
            const DevConfig& config = *m_configs[number];
            switch (config.kind()) {
                case DeviceKind::kPcsc: scan(PcscEnum(config.configuredName().value_or("")), scope); break;
                case DeviceKind::kScsi:
                    // SCSI units are searched only when a name is configured, while PC/SC readers
                    // are searched either way.
                    if (const auto name = config.configuredName())
                        scan(ScsiEnum(*name, config.useCdRomInterface()), scope);
                    break;
                case DeviceKind::kNone:
                    scope.message("No. %zu config device belone to unknown device type: 0x%x", number,
                                  static_cast<unsigned>(config.kind()));
                    break;
            }
        }
    }

    void scan(const AbstractDevEnum& found, const LogFunc& scope) {
        const char* kind = found.kind() == DeviceKind::kPcsc ? "PCSC" : "SCSI";
        for (const std::string& name : found.names()) {
            // Saves making an object for a device already listed. Only the monitor thread adds or
            // removes devices, so the answer still holds at the add below.
            if (m_devs.contains(name))
                continue;
            m_devs.add(found.make(name));
            scope.message("New %s device(%s) arrive!\n", kind, name.c_str());
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Equal to m_done between passes, and one ahead of it during a pass.
    uint64_t m_started = 0;
    uint64_t m_done = 0;
    bool m_wake = false;
    bool m_stopping = false;
    std::thread m_thread;

    /// Set once, by the first start, before the thread runs.
    std::vector<std::unique_ptr<DevConfig>> m_configs;
    Devs m_devs;
};

/// What the monitor thread uses must outlive it, so it is made first.
bool prepare_for_monitor() {
    null_device();
    (void)platform::temp_folder();
    (void)platform::NamedLock(kTraceFileName);
    return true;
}

Monitor& monitor() {
    // Local statics are destroyed in the reverse order of their construction. This line must stay
    // above the instance, so that the destructor of Monitor joins the thread before statics made
    // here go.
    [[maybe_unused]] static const bool prepared = prepare_for_monitor();
    static Monitor instance;
    return instance;
}

}  // namespace

void start() {
    monitor().start();
}

std::shared_ptr<AbstractDev> find(const std::string& name) {
    return monitor().devs().find(name);
}

std::shared_ptr<AbstractDev> at(size_t index) {
    return monitor().devs().at(index);
}

void wait_for_visit() {
    const LogFunc scope("wait_for_visit()");
    monitor().wait_for_visit();
}

}  // namespace token::devices
