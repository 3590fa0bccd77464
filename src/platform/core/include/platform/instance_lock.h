#pragma once

#include <sys/types.h>

#include <optional>
#include <string_view>

#include "platform/descriptor.h"

namespace platform {

/// What makes a program run once for each user: a record lock on a file of the runtime folder, which one process
/// holds at a time, which the kernel ends with that process, and whose holder the kernel names. Where the user has
/// no runtime folder there is no file, and every process may run.
///
/// A process loses its lock when it closes any descriptor of the file, so a process that holds one asks no other
/// object of the same name who holds it.
class InstanceLock {
public:
    explicit InstanceLock(std::string_view name);

    /// False where there is no file to lock.
    bool exists() const { return static_cast<bool>(m_file); }
    /// Takes the lock, without waiting; false while another process holds it.
    bool try_take();
    /// The process that holds the lock, if another does.
    std::optional<pid_t> holder() const;

private:
    Descriptor m_file;
};

}  // namespace platform
