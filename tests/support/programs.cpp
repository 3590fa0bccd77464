/*
 * Starts programs with their output going to files in memory, which can be read at any time, while
 * the program runs or after it has ended. Child holds those files and the process; run() adds an
 * input file and waits for the end. private_program_folder() builds a copy of the program folder
 * that a test may change.
 */
#include "support/programs.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <stdexcept>

#include "support/home.h"

namespace support {
namespace {

namespace fs = std::filesystem;

/// Unlike a pipe, a file in memory never makes the child wait.
platform::Descriptor memory_file() {
    return platform::Descriptor(memfd_create("stream", MFD_CLOEXEC));
}

platform::Descriptor output_file() {
    platform::Descriptor file = memory_file();
    fcntl(file.get(), F_SETFL, O_APPEND);
    return file;
}

std::string content_of(const platform::Descriptor& file) {
    // Opening the file anew through /proc gives the read an offset of its own, so each call starts
    // at the first byte and leaves the descriptor's offset alone.
    return to_text(platform::read_file("/proc/self/fd/" + std::to_string(file.get())).value());
}

/// A library finds its folder by the path that it was loaded from, so a link will do. A program finds it by its real
/// path, so it needs a hard link or a copy.
void place(const fs::directory_entry& built, const fs::path& target) {
    // Files that are not executable are copied, so a test's change to one can't reach the build
    // folder. For an executable, the comma expression tries the hard link and yields its error, so
    // a failed link, such as one across file systems, falls back to the copy.
    std::error_code not_linked;
    if (built.is_directory())
        fs::create_directory(target);
    else if (built.path().extension() == ".so")
        fs::create_symlink(built, target);
    else if (access(built.path().c_str(), X_OK) != 0 || (fs::create_hard_link(built, target, not_linked), not_linked))
        fs::copy_file(built, target);
}

}  // namespace

platform::Path source_folder() {
    return SUITE_SOURCE_FOLDER;
}

platform::Path built_program_folder() {
    return SUITE_PROGRAM_FOLDER;
}

platform::Path sim_folder() {
    return SUITE_SIM_FOLDER;
}

platform::Path private_program_folder() {
    platform::Path folder = home() / "program";
    // False when the folder exists already, so a second call in the same home keeps what the test
    // has changed.
    if (fs::create_directory(folder)) {
        for (const auto& built : fs::recursive_directory_iterator(built_program_folder())) {
            if (!built.path().native().ends_with("_test"))
                place(built, folder / built.path().lexically_relative(built_program_folder()));
        }
    }
    return folder;
}

Finished run(std::vector<std::string> arguments, ByteView input) {
    const platform::Descriptor input_file = memory_file();
    platform::write_all(input_file.get(), input);
    // The child shares this descriptor's offset, which the write left at the end; without the
    // rewind it would read no input.
    lseek(input_file.get(), 0, SEEK_SET);
    Child child(platform::Command{.arguments = std::move(arguments), .input = input_file.get()});
    const int status = child.wait();
    return {status, child.output(), child.errors()};
}

// The two files must be declared before m_process, since start() already uses them while the
// members are being initialised.
Child::Child(platform::Command command)
    : m_output(output_file()), m_errors(output_file()), m_process(start(std::move(command))) {}

platform::Process Child::start(platform::Command command) const {
    command.output = m_output.get();
    command.errors = m_errors.get();
    command.own_group = true;
    // Should the test itself crash, the kernel ends the child.
    command.arguments.insert(command.arguments.begin(), {"setpriv", "--pdeathsig", "TERM", "--"});
    auto process = platform::Process::start(command);
    if (!process)
        throw std::runtime_error("cannot start a process");
    return std::move(*process);
}

std::string Child::output() const {
    return content_of(m_output);
}

std::string Child::errors() const {
    return content_of(m_errors);
}

std::string Child::wait_for_line(std::string_view prefix) {
    std::optional<std::string> rest;
    const bool ended_or_found = wait_until([&] {
        // Asked before the output is read, so that a line printed just before the program ended is
        // still found.
        const bool ended = !m_process.running();
        // The added newline lets the first line match like any other. With prefix "port " and
        // output "port 80\n", start is 0 and end is 8, and the rest from index 6 is "80". A line
        // counts only once its own newline has arrived.
        const std::string text = '\n' + output();
        const size_t start = text.find('\n' + std::string(prefix));
        const size_t end = start == std::string::npos ? start : text.find('\n', start + 1);
        if (end != std::string::npos)
            rest = text.substr(0, end).substr(start + 1 + prefix.size());
        return ended || rest;
    });
    if (!ended_or_found || !rest)
        throw std::runtime_error("no line \"" + std::string(prefix) + "\" in:\n" + output() + errors());
    return *rest;
}

int Child::wait(platform::Deadline deadline) {
    const auto status = m_process.wait(deadline);
    if (!status)
        throw std::runtime_error("the program did not end; it printed:\n" + output() + errors());
    return *status;
}

}  // namespace support
