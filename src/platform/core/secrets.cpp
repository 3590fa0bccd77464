#include "platform/secrets.h"

#include <sys/stat.h>

#include <algorithm>
#include <random>

#include "platform/folders.h"
#include "platform/named_lock.h"
#include "platform/text.h"

namespace platform::secrets {
namespace {

constexpr std::string_view kLockName = "secrets";
constexpr std::string_view kHexDigits = "0123456789ABCDEF";
constexpr std::string_view kLettersAndDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

Path file_path() {
    const Path folder = config_folder();
    return folder.empty() ? Path() : folder / "secrets.ini";
}

/// A missing file is an empty one.
std::optional<SecretBytes> load() {
    struct stat status {};
    if (stat(file_path().c_str(), &status) != 0)
        return SecretBytes();
    auto content = (status.st_mode & (S_IRWXG | S_IRWXO)) == 0 ? read_file(file_path()) : std::nullopt;
    return content ? std::optional(SecretBytes(std::move(*content))) : std::nullopt;
}

/// The part of `content` that holds the value, blanks included.
std::optional<std::string_view> find_value(std::string_view content, std::string_view name) {
    while (!content.empty()) {
        const std::string_view line = content.substr(0, content.find('\n'));
        const size_t equals = line.find('=');
        if (equals != std::string_view::npos && trimmed(line.substr(0, equals)) == name)
            return line.substr(equals + 1);
        content.remove_prefix(std::min(line.size() + 1, content.size()));
    }
    return std::nullopt;
}

SecretBytes random_text(size_t length, std::string_view alphabet) {
    std::random_device entropy("/dev/urandom");
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    Bytes chosen(length);
    std::ranges::generate(chosen, [&] { return alphabet[pick(entropy)]; });
    return SecretBytes(std::move(chosen));
}

void generate_if_missing(std::string_view name, size_t length, std::string_view alphabet) {
    const NamedLock::Guard held{NamedLock(kLockName)};
    // A failure to store shows when the caller reads the secret back.
    if (held && !text(name))
        std::ignore = set(name, as_text(random_text(length, alphabet).view()));
}

}  // namespace

std::optional<SecretBytes> text(std::string_view name) {
    const auto content = load();
    const auto value = content ? find_value(as_text(content->view()), name) : std::nullopt;
    return value ? std::optional(SecretBytes(trimmed(*value))) : std::nullopt;
}

std::optional<SecretBytes> key(std::string_view name) {
    const auto digits = text(name);
    auto bytes = digits ? from_hex(as_text(digits->view())) : std::nullopt;
    return bytes ? std::optional(SecretBytes(std::move(*bytes))) : std::nullopt;
}

std::optional<SecretBytes> text_or_generate(std::string_view name, size_t length) {
    generate_if_missing(name, length, kLettersAndDigits);
    return text(name);
}

std::optional<SecretBytes> key_or_generate(std::string_view name, size_t size) {
    generate_if_missing(name, 2 * size, kHexDigits);
    return key(name);
}

bool set(std::string_view name, std::string_view value) {
    const NamedLock::Guard held{NamedLock(kLockName)};
    const auto content = load();
    if (!held || !content || value.find('\n') != std::string_view::npos)
        return false;

    const std::string_view old = as_text(content->view());
    Bytes updated;
    if (const auto old_value = find_value(old, name)) {
        const auto start = static_cast<size_t>(old_value->data() - old.data());
        updated = concat({old.substr(0, start), value, old.substr(start + old_value->size())});
    } else {
        const std::string_view line_end = old.empty() || old.ends_with('\n') ? "" : "\n";
        updated = concat({old, line_end, name, "=", value, "\n"});
    }
    return replace_file(file_path(), SecretBytes(std::move(updated)).view(), Access::kOwnerOnly);
}

}  // namespace platform::secrets
