/*
 * Serves a line-based dialogue on standard input and output, flushing each answer before reading
 * the next line.
 */
#include "sim/control_lines.h"

#include <unistd.h>

#include <iostream>

namespace sim {

namespace {

std::string answer_to(const std::function<std::string(const std::string&)>& answer, const std::string& line) {
    try {
        return answer(line);
    } catch (const std::exception&) {
        return "not understood";
    }
}

}  // namespace

void answer_control_lines(const std::function<std::string(const std::string&)>& answer) {
    int number = 0;
    for (std::string line; std::getline(std::cin, line);)
        std::cout << std::to_string(++number) + ": " + answer_to(answer, line) + "\n" << std::flush;
    // `pause` returns after a handled signal, so the loop is what keeps this function from
    // returning.
    for (;;)
        pause();
}

}  // namespace sim
