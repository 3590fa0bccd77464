#pragma once

#include <functional>
#include <string>

/// What the device simulators share of the control language on their standard input.
namespace sim {

/// Answers each line of standard input with "NUMBER: ANSWER", counting from 1; a line that `answer` throws on is
/// "not understood". At the end of the input the device stays plugged in until the process is ended.
[[noreturn]] void answer_control_lines(const std::function<std::string(const std::string&)>& answer);

}  // namespace sim
