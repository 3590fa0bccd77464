#include "platform/folders.h"

#include <dlfcn.h>
#include <link.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

namespace platform {
namespace {

/// The base-directory rules say to ignore a relative value.
Path absolute_from_environment(const char* name) {
    const char* value = secure_getenv(name);
    return value && value[0] == '/' ? Path(value) : Path();
}

Path home_folder() {
    if (Path home = absolute_from_environment("HOME"); !home.empty())
        return home;
    passwd entry{};
    passwd* found = nullptr;
    std::array<char, 4096> strings{};
    getpwuid_r(geteuid(), &entry, strings.data(), strings.size(), &found);
    return found ? Path(found->pw_dir) : Path();
}

Path below(const Path& base, const Path& name) {
    return base.empty() ? Path() : base / name;
}

Path xdg_folder(const char* variable, const char* default_below_home) {
    const Path folder = absolute_from_environment(variable);
    return folder.empty() ? below(home_folder(), default_below_home) : folder;
}

}  // namespace

Path module_path() {
    static const char anchor = 0;
    Dl_info info{};
    link_map* module = nullptr;
    if (dladdr1(&anchor, &info, reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP) == 0)
        return {};
    std::error_code error;
    const bool is_program = module->l_name[0] == '\0';
    return is_program ? std::filesystem::read_symlink("/proc/self/exe", error)
                      : std::filesystem::absolute(module->l_name, error).lexically_normal();
}

Path program_folder() {
    return module_path().parent_path();
}

Path config_folder() {
    return make_private_folder(below(xdg_folder("XDG_CONFIG_HOME", ".config"), "vemo"));
}

Path data_home() {
    return xdg_folder("XDG_DATA_HOME", ".local/share");
}

Path state_home() {
    return xdg_folder("XDG_STATE_HOME", ".local/state");
}

Path temp_folder() {
    const Path shared = absolute_from_environment("TMPDIR");
    return make_private_folder((shared.empty() ? "/tmp" : shared) / ("vemo-" + std::to_string(geteuid())));
}

Path runtime_folder() {
    const Path folder = make_private_folder(below(absolute_from_environment("XDG_RUNTIME_DIR"), "vemo"));
    return folder.empty() ? make_private_folder(below(temp_folder(), "run")) : folder;
}

Path make_private_folder(const Path& path) {
    if (path.empty() || !make_folders(path.parent_path()))
        return {};
    mkdir(path.c_str(), S_IRWXU);
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != geteuid())
        return {};
    if ((status.st_mode & ACCESSPERMS) != S_IRWXU && chmod(path.c_str(), S_IRWXU) != 0)
        return {};
    return path;
}

}  // namespace platform
