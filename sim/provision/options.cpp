#include "sim/options.h"

#include <algorithm>
#include <charconv>
#include <iostream>
#include <stdexcept>

namespace sim {

Options::Options(int count, char** arguments, const std::vector<std::string>& known_names,
                 const std::vector<std::string>& known_switches) {
    for (int i = 1; i < count; ++i) {
        const std::string word = arguments[i];
        if (!word.starts_with("--"))
            m_words.push_back(word);
        else if (std::ranges::count(known_switches, word.substr(2)) != 0)
            m_switches.insert(word.substr(2));
        else if (std::ranges::count(known_names, word.substr(2)) == 0)
            throw std::invalid_argument("unknown option " + word);
        else if (++i == count)
            throw std::invalid_argument(word + " needs a value");
        else
            m_values[word.substr(2)] = arguments[i];
    }
}

std::string Options::required(const std::string& name) const {
    if (text(name).empty())
        throw std::invalid_argument("--" + name + " is needed");
    return text(name);
}

std::string Options::text(const std::string& name, const std::string& fallback) const {
    return has(name) ? m_values.at(name) : fallback;
}

int64_t Options::number(const std::string& name, int64_t fallback) const {
    const std::string digits = text(name, std::to_string(fallback));
    const char* end = digits.data() + digits.size();
    int64_t value = 0;
    if (const auto read = std::from_chars(digits.data(), end, value); read.ec != std::errc() || read.ptr != end)
        throw std::invalid_argument("--" + name + " takes a number");
    return value;
}

int run_tool(int count, char** arguments, const std::vector<std::string>& known_names, const char* usage,
             void (*run)(const Options&), const std::vector<std::string>& known_switches) {
    try {
        run({count, arguments, known_names, known_switches});
        return 0;
    } catch (const std::invalid_argument& error) {
        std::cerr << error.what() << "\n\n" << usage;
        return 2;
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}

}  // namespace sim
