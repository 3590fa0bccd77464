#include "registration.h"

#include <string>

#include "msg_dlg.h"
#include "platform/folders.h"
#include "platform/text.h"

namespace {

enum class Action { kRegister, kUnregister };

/// Where the session bus looks for this installation's services, which serve all its users: an installation keeps
/// its programs in PREFIX/lib/inkdesk and its services in PREFIX/share/dbus-1/services, and a build its programs in
/// bin and its services in dbus-1/services.
platform::Path installation_services() {
    const platform::Path programs = platform::program_folder();
    const bool installed = programs.filename() == "inkdesk" && programs.parent_path().filename() == "lib";
    const platform::Path root = installed ? programs.parent_path().parent_path() / "share" : programs.parent_path();
    return root / "dbus-1" / "services";
}

/// Where the session bus looks for services of all users, and of this one.
platform::Path services_folder(bool per_user) {
    if (!per_user)
        return installation_services();
    const platform::Path data = platform::data_home();
    return data.empty() ? data : data / "dbus-1" / "services";
}

int apply(Action action, bool per_user) {
    const platform::Path folder = services_folder(per_user);
    if (folder.empty())
        return 1;
    const platform::Path file = folder / (std::string(kServiceName) + ".service");
    if (action == Action::kUnregister)
        return platform::remove_file(file) || !platform::file_exists(file) ? 0 : 1;
    const auto program = platform::bus_exec_word(platform::module_path().string());
    if (!program)
        return 1;
    const std::string content = std::string("[D-BUS Service]\nName=") + kServiceName + "\nExec=" + *program + '\n';
    return platform::make_folders(folder) && platform::replace_file(file, content) ? 0 : 1;
}

}  // namespace

std::optional<int> registration_command(int argc, char** argv) {
    const struct {
        const char* name;
        Action action;
        bool per_user;
    } switches[] = {
        {"RegServer", Action::kRegister, false},
        {"UnregServer", Action::kUnregister, false},
        {"RegServerPerUser", Action::kRegister, true},
        {"UnregServerPerUser", Action::kUnregister, true},
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word.empty() || (word[0] != '-' && word[0] != '/'))
            continue;
        for (const auto& known : switches) {
            if (platform::equal_ignoring_case(word.substr(1), known.name))
                return apply(known.action, known.per_user);
        }
    }
    return std::nullopt;
}
