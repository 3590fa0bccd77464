#include "platform/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <thread>

namespace platform {
namespace {

constexpr int kSignalStatusBase = 128;

std::vector<std::string> environment_of(const Command& command) {
    std::vector<std::string> variables;
    for (char** inherited = environ; *inherited; ++inherited) {
        const std::string variable = *inherited;
        if (!command.environment.contains(variable.substr(0, variable.find('='))))
            variables.push_back(variable);
    }
    for (const auto& [name, value] : command.environment) {
        if (value)
            variables.push_back(name + '=' + *value);
    }
    return variables;
}

std::vector<char*> null_terminated(const std::vector<std::string>& texts) {
    std::vector<char*> pointers(texts.size() + 1);
    for (size_t i = 0; i < texts.size(); ++i)
        pointers[i] = const_cast<char*>(texts[i].c_str());
    return pointers;
}

/// The child gets the standard streams and no other descriptor, and none of our signal settings.
struct SpawnSettings {
    explicit SpawnSettings(const Command& command) {
        posix_spawn_file_actions_init(&files);
        if (command.input >= 0)
            posix_spawn_file_actions_adddup2(&files, command.input, STDIN_FILENO);
        else
            posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        if (command.output >= 0)
            posix_spawn_file_actions_adddup2(&files, command.output, STDOUT_FILENO);
        if (command.errors >= 0)
            posix_spawn_file_actions_adddup2(&files, command.errors, STDERR_FILENO);
        posix_spawn_file_actions_addclosefrom_np(&files, STDERR_FILENO + 1);

        sigset_t signals;
        posix_spawnattr_init(&attributes);
        sigemptyset(&signals);
        posix_spawnattr_setsigmask(&attributes, &signals);
        sigfillset(&signals);
        posix_spawnattr_setsigdefault(&attributes, &signals);
        const int group = command.own_group ? POSIX_SPAWN_SETPGROUP : 0;
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | group);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;
    ~SpawnSettings() {
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attributes);
    }

    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
};

void reap(pid_t pid) {
    TEMP_FAILURE_RETRY(waitpid(pid, nullptr, 0));
}

}  // namespace

std::optional<Process> Process::start(const Command& command) {
    if (command.arguments.empty())
        return std::nullopt;
    const SpawnSettings settings(command);
    const std::vector<std::string> environment = environment_of(command);
    pid_t pid = 0;
    if (posix_spawnp(&pid, command.arguments.front().c_str(), &settings.files, &settings.attributes,
                     null_terminated(command.arguments).data(), null_terminated(environment).data()) != 0)
        return std::nullopt;
    Process process(pid, command.own_group);
    return process.m_end_notice ? std::optional(std::move(process)) : std::nullopt;
}

Process::Process(pid_t pid, bool own_group)
    : m_pid(pid), m_own_group(own_group), m_end_notice(static_cast<int>(syscall(SYS_pidfd_open, pid, 0))) {}

Process::Process(Process&& other) noexcept
    : m_pid(std::exchange(other.m_pid, 0)),
      m_own_group(other.m_own_group),
      m_end_notice(std::move(other.m_end_notice)),
      m_status(other.m_status) {}

Process& Process::operator=(Process other) noexcept {
    std::swap(m_pid, other.m_pid);
    std::swap(m_own_group, other.m_own_group);
    std::swap(m_end_notice, other.m_end_notice);
    std::swap(m_status, other.m_status);
    return *this;
}

Process::~Process() {
    send_signal(SIGKILL);
    if (m_pid != 0)
        reap(m_pid);
}

std::optional<int> Process::wait(Deadline deadline, const Waker* waker) {
    // The child is reaped only by the destructor. Until then its number, and its group's, cannot pass to a stranger.
    if (!m_status && wait_readable(m_end_notice.get(), deadline, waker) == IoResult::kDone) {
        siginfo_t end{};
        TEMP_FAILURE_RETRY(waitid(P_PID, static_cast<id_t>(m_pid), &end, WEXITED | WNOWAIT));
        m_status = end.si_code == CLD_EXITED ? end.si_status : kSignalStatusBase + end.si_status;
    }
    return m_status;
}

void Process::send_signal(int number) {
    if (m_pid != 0)
        kill(m_own_group ? -m_pid : m_pid, number);
}

void Process::detach() {
    if (m_pid != 0)
        std::thread(reap, std::exchange(m_pid, 0)).detach();
    m_end_notice = {};
}

}  // namespace platform
