#include "support/home.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/folders.h"

namespace support {

IsolatedHome::IsolatedHome(std::string label) : m_label(std::move(label)) {
    // Not below the build folder: the path of a Unix socket must stay under 108 bytes.
    std::string root = "/tmp/ink-XXXXXX";
    if (!mkdtemp(root.data()))
        throw std::runtime_error("cannot make a folder in /tmp");
    m_folder = platform::ScopedPath(root);

    const std::pair<const char*, const char*> folders[] = {
        {"HOME", "用户 home"},
        {"XDG_CACHE_HOME", "用户 home/.cache"},
        {"XDG_CONFIG_HOME", "用户 home/.config"},
        {"XDG_DATA_HOME", "用户 home/.local/share"},
        {"XDG_STATE_HOME", "用户 home/.local/state"},
        {"XDG_RUNTIME_DIR", "run"},
        {"TMPDIR", "tmp"},
    };
    for (const auto& [variable, folder] : folders)
        setenv(variable, platform::make_private_folder(m_folder.path() / folder).c_str(), 1);
    for (const char* variable :
         {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM", "VEMO_SIMULATED_DEVICES"})
        unsetenv(variable);
    setenv("LC_ALL", "C.UTF-8", 1);
}

IsolatedHome::~IsolatedHome() {
    const char* keep = std::getenv("SUITE_KEEP_HOMES");
    if (!keep || !*keep)
        return;
    const platform::Path kept = platform::Path(keep) / m_folder.path().filename();
    std::error_code error;
    std::filesystem::rename(m_folder.path(), kept, error);
    if (error)
        return;
    m_folder.release();
    // Beside the folders of the home, so that no scan of them finds it.
    FILE* file = std::fopen((kept / "test").c_str(), "w");
    if (file) {
        std::fputs(m_label.c_str(), file);
        std::fclose(file);
    }
}

platform::Path home() {
    return std::getenv("HOME");
}

}  // namespace support
