#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <functional>
#include <set>
#include <thread>

#include "devices/usb.h"
#include "platform/descriptor.h"
#include "platform/file.h"

/// Tells of USB keys as they are plugged in: devices from the system's device notices, and key folders as they
/// appear where the certificate library looks for them. Keys that are there at the start are not news. Both kinds
/// reach `arrived` on the thread of the event loop, with the model's text such as "096E_0703".
class KeyWatch final : public QObject {
public:
    using Arrival = std::function<void(const std::string& vid_pid)>;

    explicit KeyWatch(Arrival arrived);
    ~KeyWatch() override;

    /// Where key folders are looked for: the "KeyFolders" of the library's settings, or ~/.local/share/vemo_keys.
    static std::vector<platform::Path> key_folder_places();

private:
    void watch_devices(std::unique_ptr<platform::PlugMonitor> monitor);
    void watch_folders();
    void look_at_folders();
    std::set<std::string> keys_now(std::map<std::string, std::string>& models) const;

    Arrival m_arrived;
    QFileSystemWatcher m_folders;
    QTimer m_settle;
    std::set<std::string> m_known_serials;
    platform::Waker m_stop;
    std::thread m_devices;
};
