/*
 * Runs a simulator as a child process and steers it by text lines. Commands travel through a
 * socket pair whose other end is the child's standard input; answers are picked out of its output.
 */
#include "support/controlled_simulator.h"

#include <sys/socket.h>

#include <stdexcept>

namespace support {

ControlledSimulator::Ends ControlledSimulator::control_ends() {
    int ends[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw std::runtime_error("cannot make a control channel");
    return {platform::Descriptor(ends[0]), platform::Descriptor(ends[1])};
}

ControlledSimulator::ControlledSimulator(std::vector<std::string> arguments)
    : ControlledSimulator(std::move(arguments), control_ends()) {}

ControlledSimulator::ControlledSimulator(std::vector<std::string> arguments, Ends ends)
    : m_control(std::move(ends.control)),
      m_child(platform::Command{.arguments = std::move(arguments), .input = ends.input.get()}) {
    m_child.wait_for_line("ready");
}

std::string ControlledSimulator::control(const std::string& line) {
    platform::write_all(m_control.get(), line + "\n");
    // Answers carry the number of the line they belong to: the third command waits for "3: ", so
    // an earlier answer cannot be mistaken for it.
    std::string answer = m_child.wait_for_line(std::to_string(++m_lines_sent) + ": ");
    if (answer == "not understood")
        throw std::invalid_argument(line);
    return answer;
}

std::string ControlledSimulator::take_output() {
    // The offset moves to the end, so each call returns what was added since the last.
    const std::string output = m_child.output();
    return output.substr(std::exchange(m_output_taken, output.size()));
}

}  // namespace support
