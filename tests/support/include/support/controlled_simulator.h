#pragma once

#include "support/programs.h"

namespace support {

/// A simulator driven through its control language: it answers each line sent to its standard input with
/// "NUMBER: ANSWER", and prints its trace on standard output.
class ControlledSimulator {
public:
    /// Starts it and waits until it says that it is ready.
    explicit ControlledSimulator(std::vector<std::string> arguments);

    /// Sends one line and gives the answer. Throws std::invalid_argument for a line it did not understand.
    std::string control(const std::string& line);

    /// What it printed since the last call, or since it started.
    std::string take_output();

    Child& child() { return m_child; }

private:
    /// The simulator's end of its standard input, and ours.
    struct Ends {
        platform::Descriptor input;
        platform::Descriptor control;
    };
    static Ends control_ends();
    ControlledSimulator(std::vector<std::string> arguments, Ends ends);

    platform::Descriptor m_control;
    Child m_child;
    int m_lines_sent = 0;
    size_t m_output_taken = 0;
};

}  // namespace support
