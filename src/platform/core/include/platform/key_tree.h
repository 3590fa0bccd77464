#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

/// Per-user state as a tree of keys that hold named values, kept in the file "keys" of the configuration folder.
/// A key is a path such as `software\inkdesk\et`; key and value names ignore case; a key's default value has the empty
/// name. Every call sees what other processes have written, and every change is atomic.
namespace platform::key_tree {

/// A number, or text or other bytes.
using Value = std::variant<uint32_t, std::string>;

struct NamedValue {
    std::string name;
    Value value;
};

bool exists(std::string_view key);

/// Nothing when the value is missing or of the other kind.
std::optional<uint32_t> get_number(std::string_view key, std::string_view name);
std::optional<std::string> get_text(std::string_view key, std::string_view name);

/// Creates the key and its parents, and sets all of the values or none.
[[nodiscard]] bool set(std::string_view key, const std::vector<NamedValue>& values = {});

/// True when the value, or the key with all below it, no longer exists.
bool remove_value(std::string_view key, std::string_view name);
bool remove_key(std::string_view key);

}  // namespace platform::key_tree
