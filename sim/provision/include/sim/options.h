#pragma once

#include <map>
#include <string>
#include <vector>

namespace sim {

/// A command line of plain words and "--name value" pairs. What is wrong with it is thrown as std::invalid_argument.
class Options {
public:
    Options(int count, char** arguments, const std::vector<std::string>& known_names);

    const std::vector<std::string>& words() const { return m_words; }

    bool has(const std::string& name) const { return m_values.contains(name); }
    std::string required(const std::string& name) const;
    std::string text(const std::string& name, const std::string& fallback = {}) const;
    int64_t number(const std::string& name, int64_t fallback) const;

private:
    std::vector<std::string> m_words;
    std::map<std::string, std::string> m_values;
};

/// The whole of a tool's `main`: runs it, and turns what it throws into a message and an exit status.
int run_tool(int count, char** arguments, const std::vector<std::string>& known_names, const char* usage,
             void (*run)(const Options&));

}  // namespace sim
