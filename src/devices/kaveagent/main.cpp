// The fingerprint agent: a D-Bus service of the user's session, started by the bus when a client first calls it.
//
//   KAVE_Service_Agent                       serves
//   KAVE_Service_Agent --sensor-library PATH  serves with the sensor library at PATH (absolute)
//   KAVE_Service_Agent RegServer | UnregServer  makes or removes the bus's activation file

#include <QCoreApplication>
#include <QDBusConnection>
#include <cstdio>

#include "KaveAgentBus.h"
#include "agent_object.h"
#include "platform/file.h"
#include "platform/folders.h"
#include "platform/text.h"

namespace {

platform::Path activation_file() {
    return platform::data_home() / "dbus-1" / "services" / (std::string(kKaveAgentService) + ".service");
}

int register_server(bool add) {
    if (!add)
        return platform::remove_file(activation_file()) || !platform::file_exists(activation_file()) ? 0 : 1;
    const auto program = platform::bus_exec_word(platform::module_path().string());
    if (!program)
        return 1;
    platform::make_folders(activation_file().parent_path());
    const std::string text =
        platform::formatted("[D-BUS Service]\nName=%s\nExec=%s\n", kKaveAgentService, program->c_str());
    return platform::replace_file(activation_file(), text) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (!arguments.empty() && (arguments[0] == "RegServer" || arguments[0] == "UnregServer"))
        return register_server(arguments[0] == "RegServer");
    platform::Path library = "libKaveAPIEx.so";
    if (arguments.size() == 2 && arguments[0] == "--sensor-library" && platform::Path(arguments[1]).is_absolute())
        library = arguments[1];

    QCoreApplication application(argc, argv);
    KaveAgent agent(library);
    AgentObject object(agent);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(kKaveAgentPath, &object, QDBusConnection::ExportAllSlots) ||
        !bus.registerService(kKaveAgentService)) {
        std::fprintf(stderr, "KAVE_Service_Agent: cannot serve on the session bus: %s\n",
                     bus.lastError().message().toUtf8().constData());
        return 1;
    }
    // Started by the bus for its clients: once the bus is gone, none can reach it any more.
    bus.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"), QStringLiteral("org.freedesktop.DBus.Local"),
                QStringLiteral("Disconnected"), &application, SLOT(quit()));
    return application.exec();
}
