#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/descriptor.h"

namespace platform {

/// A program and its arguments. No shell ever sees them. A program name without "/" is looked up in PATH.
struct Command {
    std::vector<std::string> arguments;
    /// Changes to the inherited environment; a variable without a value is removed.
    std::map<std::string, std::optional<std::string>> environment;
    /// Descriptors for the standard streams. Without one, input is empty and output goes where ours does.
    int input = -1;
    int output = -1;
    int errors = -1;
    /// Makes the child the leader of a process group, so that signals reach what it starts too.
    bool own_group = false;
};

/// A child process. It is killed and reaped when this object goes away, unless it was detached.
class Process {
public:
    /// Nothing when the program cannot be started.
    static std::optional<Process> start(const Command& command);

    Process(Process&& other) noexcept;
    Process& operator=(Process other) noexcept;
    ~Process();

    pid_t pid() const { return m_pid; }

    /// The exit code, or 128 plus the signal that ended it. Nothing when it still runs at the deadline.
    std::optional<int> wait(Deadline deadline, const Waker* waker = nullptr);
    bool running() { return !wait(std::chrono::seconds(0)); }

    void send_signal(int number);

    /// Lets the child live on by itself.
    void detach();

private:
    Process(pid_t pid, bool own_group);

    pid_t m_pid;
    bool m_own_group;
    Descriptor m_end_notice;
    std::optional<int> m_status;
};

}  // namespace platform
