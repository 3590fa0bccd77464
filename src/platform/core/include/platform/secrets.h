#pragma once

#include <optional>
#include <string_view>

#include "platform/bytes.h"

/// Keys and passwords are settings: lines "Name=value" in the file "secrets.ini" of the configuration folder.
/// The file is written with mode 0600, and counts as unreadable when anyone else has access to it.
namespace platform::secrets {

/// A password, as it is written in the file.
std::optional<SecretBytes> text(std::string_view name);

/// A key, which is written in hexadecimal.
std::optional<SecretBytes> key(std::string_view name);

/// For secrets that are ours to choose: a missing one is made at random and stored. An existing one is never
/// replaced, even when it has another length. `length` counts letters and digits, `size` bytes.
std::optional<SecretBytes> text_or_generate(std::string_view name, size_t length);
std::optional<SecretBytes> key_or_generate(std::string_view name, size_t size);

/// Adds or replaces one line.
[[nodiscard]] bool set(std::string_view name, std::string_view value);

}  // namespace platform::secrets
