#pragma once

#include "platform/file.h"
#include "platform/process.h"
#include "support/wait.h"

/// Running programs from tests. One that cannot be started ends with status 127 and says why on standard error.
namespace support {

platform::Path source_folder();
platform::Path built_program_folder();
platform::Path sim_folder();

/// A program folder of the test's own, in its home, with the built programs and libraries. Its other files are
/// copies, so the test may change "AppConfig.ini", or add and remove files.
platform::Path private_program_folder();

struct Finished {
    int status;
    std::string output;  ///< standard output
    std::string errors;  ///< standard error
};

/// Runs a program to its end.
Finished run(std::vector<std::string> arguments, ByteView input = {});

/// A program in the background. It is killed, with all that it has started, when this object goes away.
class Child {
public:
    explicit Child(platform::Command command);
    explicit Child(std::vector<std::string> arguments) : Child(platform::Command{std::move(arguments)}) {}

    /// What it has printed so far.
    std::string output() const;
    std::string errors() const;

    /// Waits for a line of output that starts with `prefix` and gives the rest of it. Servers announce themselves so.
    std::string wait_for_line(std::string_view prefix);

    /// The exit status. Throws when the program does not end.
    int wait(platform::Deadline deadline = kPatience);

    platform::Process& process() { return m_process; }

private:
    platform::Process start(platform::Command command) const;

    platform::Descriptor m_output;
    platform::Descriptor m_errors;
    platform::Process m_process;
};

}  // namespace support
