#include "support/home.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/folders.h"

namespace support {
namespace {

std::string made_folder(std::string pattern) {
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a folder like " + pattern);
    return pattern;
}

/// The folder of this program's homes. Not below the build folder: the path of a Unix socket must stay under 108
/// bytes. A child removes it once this process has ended, however it ended, so that neither what a library still
/// writes on its way out (after the last home has gone) nor the home of a test that crashed or was killed is left.
const std::string& homes_folder() {
    static const std::string folder = [] {
        std::string made = made_folder("/tmp/ink-XXXXXX");
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            throw std::runtime_error("cannot make a pipe");
        const pid_t remover = fork();
        if (remover == 0) {
            // Only calls that are safe after a fork: other threads may have held locks. Signals to the group, such
            // as Ctrl+C, end the tests and not this.
            for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
                signal(number, SIG_IGN);
            close(ends[1]);
            char byte = 0;
            for (ssize_t got = 0; (got = read(ends[0], &byte, 1)) != 0 && (got > 0 || errno == EINTR);) {
            }
            execl("/bin/rm", "rm", "-rf", "--", made.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ends[0]);
        if (remover < 0)
            throw std::runtime_error("cannot start the remover of " + made);
        // ends[1] stays open for as long as this process lives; programs that the tests start don't inherit it.
        return made;
    }();
    return folder;
}

}  // namespace

IsolatedHome::IsolatedHome(std::string label) : m_label(std::move(label)) {
    const std::string root = made_folder(homes_folder() + "/ink-XXXXXX");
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
