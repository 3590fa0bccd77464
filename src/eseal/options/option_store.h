#pragma once

#include <optional>
#include <string>
#include <vector>

/// The user's options as they are kept: named values under the key "software\VEMO".
namespace eseal::option_store {

constexpr char kSignPicInfo[] = "bSignPicInfo";
constexpr char kSignFontColor[] = "bSignFontColor";
constexpr char kSignFontSize[] = "bSignFontSize";
constexpr char kUseWSURLDefault[] = "bUseWSURLDefault";
constexpr char kSignSupportMemo[] = "bSignSupportMemo";
constexpr char kSignSupportSelect[] = "bSignSupportSelect";
constexpr char kSignSupportCell[] = "bSignSupportCell";

struct Flag {
    const char* name;
    bool on;
};

bool exists();
std::optional<int> flag(const char* name);

/// UTF-8. One that does not fit the readers' buffer counts as absent.
std::optional<std::string> address();
bool address_fits(std::string_view address);

/// All of it, or nothing.
[[nodiscard]] bool store(const std::vector<Flag>& flags, const std::optional<std::string>& address);

}  // namespace eseal::option_store
