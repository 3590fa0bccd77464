#include "key_watch.h"

#include "ZRQAppCOM.h"
#include "certlib/zrq_util.h"
#include "common/ini_parser.h"
#include "common/settings_file.h"
#include "platform/folders.h"
#include "platform/text.h"

namespace {

/// A key folder is written file by file; it is looked at once its writing has paused this long.
constexpr auto kSettleTime = std::chrono::milliseconds(300);

std::string vid_pid_text(platform::UsbId id) {
    return platform::formatted("%04X_%04X", id.vendor, id.product);
}

/// The folder itself, or, while it is missing, the nearest one above it that is there.
QString watchable(platform::Path folder) {
    std::error_code error;
    while (!folder.empty() && !std::filesystem::is_directory(folder, error) && folder != folder.parent_path())
        folder = folder.parent_path();
    return QString::fromStdString(folder.string());
}

}  // namespace

KeyWatch::KeyWatch(Arrival arrived) : m_arrived(std::move(arrived)) {
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleTime);
    QObject::connect(&m_settle, &QTimer::timeout, this, [this] { look_at_folders(); });
    QObject::connect(&m_folders, &QFileSystemWatcher::directoryChanged, this, [this] { m_settle.start(); });
    std::map<std::string, std::string> models;
    m_known_serials = keys_now(models);
    watch_folders();
    // Started here, so that no device that comes after the constructor is missed.
    m_devices =
        std::thread([this, monitor = platform::PlugMonitor::start()]() mutable { watch_devices(std::move(monitor)); });
}

KeyWatch::~KeyWatch() {
    m_stop.raise();
    m_devices.join();
}

std::vector<platform::Path> KeyWatch::key_folder_places() {
    const platform::Path settings = settings_file("ZRQAppCOM.ini");
    IniParser ini;
    ini.load(settings);
    std::vector<platform::Path> places;
    for (const IniEntry& entry : ini.entries()) {
        if (entry.section == "ZRQAppCOM" && entry.key == "KeyFolders" && !entry.value.empty())
            places.push_back(settings.parent_path() / platform::native_path(entry.value));
    }
    if (const platform::Path data = platform::data_home(); places.empty() && !data.empty())
        places.push_back(data / "vemo_keys");
    return places;
}

void KeyWatch::watch_devices(std::unique_ptr<platform::PlugMonitor> monitor) {
    if (!monitor)
        return;
    while (!m_stop.raised()) {
        const auto notice = monitor->next(platform::Deadline::never(), &m_stop);
        if (!notice || notice->kind != platform::PlugNotice::Kind::kUsbDevice || !notice->arrived)
            continue;
        QMetaObject::invokeMethod(
            this, [this, model = vid_pid_text(notice->id)] { m_arrived(model); }, Qt::QueuedConnection);
    }
}

/// Each place, and each folder in it, for a key folder whose files arrive after it.
void KeyWatch::watch_folders() {
    QStringList wanted;
    for (const platform::Path& place : key_folder_places()) {
        wanted << watchable(place);
        std::error_code error;
        for (std::filesystem::directory_iterator entry(place, error);
             !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
            if (entry->is_directory(error))
                wanted << QString::fromStdString(entry->path().string());
        }
    }
    wanted.removeDuplicates();
    for (const QString& folder : wanted) {
        if (!m_folders.directories().contains(folder))
            m_folders.addPath(folder);
    }
}

std::set<std::string> KeyWatch::keys_now(std::map<std::string, std::string>& models) const {
    ZRQUtil library;
    std::set<std::string> serials;
    for (const std::string& serial : library.device_serials().value_or(std::vector<std::string>())) {
        serials.insert(serial);
        models[serial] = library.device_info(serial, zrq::kDeviceVidPid).value_or("");
    }
    return serials;
}

void KeyWatch::look_at_folders() {
    watch_folders();
    std::map<std::string, std::string> models;
    std::set<std::string> now = keys_now(models);
    for (const std::string& serial : now) {
        if (!m_known_serials.contains(serial) && !models[serial].empty())
            m_arrived(models[serial]);
    }
    m_known_serials = std::move(now);
}
