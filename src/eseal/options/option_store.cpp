/*
 * Keeps the options as named values of one key in platform::key_tree, flags as numbers and the
 * address as text, for both the exported readers and the dialogs.
 */
#include "option_store.h"

#include "StampCore.h"
#include "platform/key_tree.h"
#include "platform/text.h"

namespace eseal::option_store {
namespace {

constexpr std::string_view kKey = R"(software\VEMO)";
constexpr char kAddress[] = "sWSURL";

}  // namespace

bool exists() {
    return platform::key_tree::exists(kKey);
}

std::optional<int> flag(const char* name) {
    const auto number = platform::key_tree::get_number(kKey, name);
    // Nothing means that the flag is not stored, which callers must tell from a stored 0 to apply
    // their defaults.
    return number ? std::optional(static_cast<int>(*number)) : std::nullopt;
}

std::optional<std::string> address() {
    const auto text = platform::key_tree::get_text(kKey, kAddress);
    return text && address_fits(*text) ? text : std::nullopt;
}

bool address_fits(std::string_view address) {
    // Measured in GBK, as readers receive it: 199 bytes and the zero fill the 200.
    return platform::to_gbk(address).size() < stamp_core::kUrlSize;
}

bool store(const std::vector<Flag>& flags, const std::optional<std::string>& address) {
    std::vector<platform::key_tree::NamedValue> values;
    values.reserve(flags.size() + 1);
    for (const Flag& each : flags)
        values.push_back({each.name, each.on ? 1U : 0U});
    if (address)
        values.push_back({kAddress, *address});
    return platform::key_tree::set(kKey, values);
}

}  // namespace eseal::option_store
