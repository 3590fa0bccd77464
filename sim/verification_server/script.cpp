#include "script.h"

#include <stdexcept>

#include "common/ini_parser.h"
#include "platform/text.h"

namespace sim {
namespace {

uint32_t number_in(const std::string& word) {
    const int number = str_to_int(word, -1);
    if (number < 0)
        throw std::invalid_argument("the script cannot have \"" + word + '"');
    return static_cast<uint32_t>(number);
}

Step parse_step(const std::string& word) {
    static const std::map<std::string, Step::Kind> kFaults = {{"stall", Step::kStall},
                                                              {"close", Step::kClose},
                                                              {"truncate", Step::kTruncate},
                                                              {"huge", Step::kHuge},
                                                              {"garble", Step::kGarble}};
    if (kFaults.contains(word))
        return {kFaults.at(word)};
    const uint32_t status = number_in(word);
    return {status == 0 ? Step::kServe : Step::kRefuse, status};
}

}  // namespace

Script::Script(const std::string& text) {
    for (const std::string& part : platform::split(text, ";")) {
        if (part.empty())
            continue;
        const auto halves = platform::split(part, ":");
        if (halves.size() != 2)
            throw std::invalid_argument("a script is made of COMMAND:STEP,STEP;");
        for (const std::string& word : platform::split(halves[1], ","))
            m_steps[number_in(halves[0])].push_back(parse_step(word));
    }
}

Step Script::next(uint32_t command) {
    const std::lock_guard lock(m_mutex);
    std::deque<Step>& steps = m_steps[command];
    if (steps.empty())
        return {};
    const Step step = steps.front();
    steps.pop_front();
    return step;
}

}  // namespace sim
