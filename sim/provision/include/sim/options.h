#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace sim {

/// A command line of plain words, "--name value" pairs and "--switch" words that take no value. What is wrong with it
/// is thrown as std::invalid_argument.
class Options {
public:
    Options(int count, char** arguments, const std::vector<std::string>& known_names,
            const std::vector<std::string>& known_switches = {});

    const std::vector<std::string>& words() const { return m_words; }

    bool has(const std::string& name) const { return m_values.contains(name); }
    /// Whether the switch was given.
    bool on(const std::string& name) const { return m_switches.contains(name); }
    std::string required(const std::string& name) const;
    std::string text(const std::string& name, const std::string& fallback = {}) const;
    int64_t number(const std::string& name, int64_t fallback) const;

private:
    std::vector<std::string> m_words;
    std::map<std::string, std::string> m_values;
    std::set<std::string> m_switches;
};

/// The whole of a tool's `main`: runs it, and turns what it throws into a message and an exit status: 2 with the usage
/// for std::invalid_argument, 1 for anything else.
int run_tool(int count, char** arguments, const std::vector<std::string>& known_names, const char* usage,
             void (*run)(const Options&), const std::vector<std::string>& known_switches = {});

}  // namespace sim
