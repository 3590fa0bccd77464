#include <QApplication>

#include "key_watch.h"
#include "main_dlg.h"
#include "platform/instance_lock.h"

namespace {

constexpr char kInstanceName[] = "VemoPCTray.lock";

}  // namespace

int main(int argc, char** argv) {
    // One tray runs for each user: the one that holds this lock, until it ends.
    platform::InstanceLock lock(kInstanceName);
    if (!lock.try_take())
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
