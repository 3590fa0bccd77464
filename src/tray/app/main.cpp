#include <fcntl.h>
#include <sys/file.h>

#include <QApplication>

#include "key_watch.h"
#include "main_dlg.h"
#include "platform/folders.h"

namespace {

/// One tray runs for each user: the one that holds this lock, until it ends. Nothing when another holds it; a user
/// without a folder for locks runs without one.
std::optional<platform::Descriptor> single_instance_lock() {
    const platform::Path folder = platform::runtime_folder();
    if (folder.empty())
        return platform::Descriptor();
    platform::Descriptor lock(::open((folder / "VemoPCTray.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock && ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
        return std::nullopt;
    return lock;
}

}  // namespace

int main(int argc, char** argv) {
    const auto lock = single_instance_lock();
    if (!lock)
        return 0;

    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const KeyTrayConfig config;
    const TrayLog log;
    CMainDlg tray(config, log);
    const KeyWatch keys([&tray](const std::string& vid_pid) { tray.OnKeyArrival(vid_pid); });
    tray.InitTrayIcon();
    QApplication::exec();
    return 0;
}
