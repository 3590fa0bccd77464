#include "tray/outside_programs.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>

#include "platform/folders.h"
#include "platform/process.h"
#include "tray/notice_exchange.h"

namespace {

namespace fs = std::filesystem;

constexpr char kKeyMate[] = "VemoKeyMate";

void start_detached(std::vector<std::string> arguments) {
    if (auto started = platform::Process::start({std::move(arguments)}))
        started->detach();
}

std::optional<pid_t> pid_named(const fs::path& entry) {
    const std::string name = entry.filename();
    pid_t pid = 0;
    const auto read = std::from_chars(name.data(), name.data() + name.size(), pid);
    return read.ec == std::errc() && read.ptr == name.data() + name.size() ? std::optional(pid) : std::nullopt;
}

bool is_ours(const fs::path& process_folder) {
    struct stat info {};
    return ::stat(process_folder.c_str(), &info) == 0 && info.st_uid == ::getuid();
}

}  // namespace

platform::Path key_mate_program() {
    return platform::program_folder() / kKeyMate;
}

void StartKeyMate() {
    if (::access(key_mate_program().c_str(), X_OK) == 0)
        start_detached({key_mate_program()});
}

int EndKeyMate() {
    return end_processes_of(key_mate_program());
}

int end_processes_of(const platform::Path& file) {
    std::error_code error;
    const fs::path program = fs::canonical(file, error);
    if (error)
        return 0;
    int ended = 0;
    for (fs::directory_iterator entry("/proc", error); !error && entry != fs::directory_iterator();
         entry.increment(error)) {
        const auto pid = pid_named(entry->path());
        if (!pid || *pid == ::getpid() || !is_ours(entry->path()))
            continue;
        std::error_code unreadable;
        if (fs::read_symlink(entry->path() / "exe", unreadable) == program && ::kill(*pid, SIGTERM) == 0)
            ++ended;
    }
    return ended;
}

bool open_in_browser(std::string_view address) {
    if (!is_web_address(address))
        return false;
    start_detached({"xdg-open", std::string(address)});
    return true;
}
