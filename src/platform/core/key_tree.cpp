#include "platform/key_tree.h"

#include <charconv>
#include <map>

#include "platform/folders.h"
#include "platform/named_lock.h"
#include "platform/text.h"

// The file has a line "[key]" for each key, followed by "name=123" or "name='text" for each value.
// Names, texts and the steps of a key are percent-encoded.

namespace platform::key_tree {
namespace {

using Values = std::map<std::string, Value>;
using Tree = std::map<std::string, Values>;

constexpr char kTextMark = '\'';

std::string stored_name(std::string_view name) {
    return percent_encode(ascii_lower(name));
}

/// Ends with a backslash, so that it is a prefix of exactly the keys below it.
std::string stored_key(std::string_view key) {
    std::string stored;
    for (const std::string& step : split(key, "\\")) {
        if (!step.empty())
            stored += stored_name(step) + '\\';
    }
    return stored;
}

Path file_path() {
    const Path folder = config_folder();
    return folder.empty() ? Path() : folder / "keys";
}

Value parse_value(std::string_view text) {
    if (text.starts_with(kTextMark))
        return percent_decode(text.substr(1));
    uint32_t number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number;
}

Tree parse(std::string_view content) {
    Tree tree;
    Values* values = nullptr;
    for (const std::string& line : split(content, "\n")) {
        if (line.starts_with('[') && line.ends_with(']'))
            values = &tree[line.substr(1, line.size() - 2)];
        else if (const size_t equals = line.find('='); values && equals != std::string::npos)
            (*values)[line.substr(0, equals)] = parse_value(std::string_view(line).substr(equals + 1));
    }
    return tree;
}

std::string serialise(const Tree& tree) {
    std::string content;
    for (const auto& [key, values] : tree) {
        content += '[' + key + "]\n";
        for (const auto& [name, value] : values) {
            const auto* text = std::get_if<std::string>(&value);
            content += name + '=';
            content += text ? kTextMark + percent_encode(*text) : std::to_string(std::get<uint32_t>(value));
            content += '\n';
        }
    }
    return content;
}

Tree load() {
    return parse(as_text(read_file(file_path()).value_or(Bytes())));
}

template <typename Change>
bool update(Change change) {
    const NamedLock::Guard held(NamedLock("key tree"));
    const Path path = file_path();
    const auto content = read_file(path);
    if (!held || (!content && file_exists(path)))
        return false;
    Tree tree = parse(as_text(content.value_or(Bytes())));
    change(tree);
    return replace_file(path, serialise(tree), Access::kOwnerOnly);
}

template <typename Kind>
std::optional<Kind> get(std::string_view key, std::string_view name) {
    const Values values = load()[stored_key(key)];
    const auto found = values.find(stored_name(name));
    if (found == values.end() || !std::holds_alternative<Kind>(found->second))
        return std::nullopt;
    return std::get<Kind>(found->second);
}

}  // namespace

bool exists(std::string_view key) {
    return load().contains(stored_key(key));
}

std::optional<uint32_t> get_number(std::string_view key, std::string_view name) {
    return get<uint32_t>(key, name);
}

std::optional<std::string> get_text(std::string_view key, std::string_view name) {
    return get<std::string>(key, name);
}

bool set(std::string_view key, const std::vector<NamedValue>& values) {
    const std::string stored = stored_key(key);
    return update([&](Tree& tree) {
        for (size_t end = 0; (end = stored.find('\\', end)) != std::string::npos;)
            tree.try_emplace(stored.substr(0, ++end));
        for (const NamedValue& each : values)
            tree[stored][stored_name(each.name)] = each.value;
    });
}

bool remove_value(std::string_view key, std::string_view name) {
    return update([&](Tree& tree) {
        if (const auto found = tree.find(stored_key(key)); found != tree.end())
            found->second.erase(stored_name(name));
    });
}

bool remove_key(std::string_view key) {
    const std::string stored = stored_key(key);
    return update([&](Tree& tree) { std::erase_if(tree, [&](auto& each) { return each.first.starts_with(stored); }); });
}

}  // namespace platform::key_tree
