#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/descriptor.h"
#include "platform/file.h"
#include "platform/instance_lock.h"

// One reader runs for each user. It holds a lock, and listens on a socket for the command lines of later starts.

struct CommandLine {
    /// What relative paths count from.
    platform::Path folder;
    /// Without the program's name.
    std::vector<std::string> arguments;

    bool operator==(const CommandLine&) const = default;
};

/// The command line of a later start, whose process waits until it is accepted. If this object goes away before
/// that, the other process tries again, so a request that meets a closing reader is not lost.
class HandOff {
public:
    HandOff(platform::Descriptor connection, CommandLine line)
        : m_connection(std::move(connection)), m_line(std::move(line)) {}

    const CommandLine& accept();

private:
    platform::Descriptor m_connection;
    CommandLine m_line;
};

/// Being the one reader, for as long as this object lives.
class ReaderInstance {
public:
    /// Makes this process the reader, or gives nothing once the running reader has accepted the command line.
    /// A lock holder that still takes no command lines after `patience` is ended.
    static std::optional<ReaderInstance> claim_or_hand_over(
        const CommandLine& line, std::chrono::milliseconds patience = std::chrono::seconds(5));

    /// Becomes readable when `receive` has something. Negative when the user has no folder for sockets.
    int listener() const { return m_listener.get(); }

    /// Nothing for another user's process and for a malformed message.
    std::optional<HandOff> receive();

private:
    ReaderInstance();

    platform::InstanceLock m_lock;
    platform::Descriptor m_listener;
};

/// The process of the user's reader. Not for the reader itself, which would lose its lock by asking.
std::optional<pid_t> running_reader();

/// Kills that process and logs the outcome. False when there is none or it cannot be killed.
bool end_stale_instance();
