#include <QApplication>
#include <QDBusConnection>
#include <iostream>

#include "msg_dlg.h"
#include "registration.h"

int main(int argc, char** argv) {
    if (const auto registered = registration_command(argc, argv))
        return *registered;

    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QDBusConnection bus = QDBusConnection::sessionBus();
    ClientWatch clients(bus);
    CMsgDlg dialogs(clients);
    if (!bus.registerObject(kObjectPath, &dialogs, QDBusConnection::ExportAllSlots) ||
        !bus.registerService(kServiceName)) {
        std::cerr << "NoticeHost: cannot serve on the session bus: " << bus.lastError().message().toStdString() << '\n';
        return -1;
    }
    // Without its bus, nobody can reach it any more.
    bus.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"), QStringLiteral("org.freedesktop.DBus.Local"),
                QStringLiteral("Disconnected"), &application, SLOT(quit()));
    return QApplication::exec();
}
