/*
 * Reads the bridge's settings from two files of the same name, the installed one and then the
 * user's own. Controls come only from the installed file and origins only from the user's, while
 * the port may stand in either. The server asks the result which origins it allows.
 */
#include "bridgehost/bridge_settings.h"

#include <algorithm>

#include "common/ini_parser.h"
#include "platform/text.h"

namespace web {
namespace {

constexpr char kBridgeSection[] = "Bridge";
constexpr char kControlsSection[] = "Controls";
constexpr char kOriginsSection[] = "Origins";
constexpr int kHighestPort = 65535;

void read_port(const IniParser& file, uint16_t& port) {
    // The port so far serves as the fallback, and a value outside 0 to 65535, such as 70000,
    // leaves it unchanged.
    const int value = file.get_int("Port", kBridgeSection, port);
    if (value >= 0 && value <= kHighestPort)
        port = static_cast<uint16_t>(value);
}

}  // namespace

BridgeSettings BridgeSettings::load(const platform::Path& program_folder, const platform::Path& user_folder) {
    BridgeSettings settings;
    IniParser installed;
    installed.load(program_folder / kSettingsName);
    read_port(installed, settings.port);
    for (const IniEntry& entry : installed.entries())
        if (entry.section == kControlsSection && !entry.value.empty())
            settings.controls[platform::ascii_lower(entry.key)] = entry.value;

    IniParser own;
    if (!user_folder.empty() && own.load(user_folder / kSettingsName)) {
        // Read second, so the user's port wins over the installed one.
        read_port(own, settings.port);
        for (const IniEntry& entry : own.entries())
            if (entry.section == kOriginsSection && !platform::trimmed(entry.value).empty())
                settings.origins.emplace_back(platform::trimmed(entry.value));
    }
    return settings;
}

bool BridgeSettings::allows(const std::string& origin) const {
    // A sandboxed frame or a local file sends "null", which stands for no one in particular.
    return !origin.empty() && origin != "null" && std::ranges::find(origins, origin) != origins.end();
}

// Class names match in any ASCII case, as the keys were lowered on loading. An unknown class gives
// an empty string.
std::string BridgeSettings::library_of(const std::string& class_name) const {
    const auto found = controls.find(platform::ascii_lower(class_name));
    return found == controls.end() ? std::string() : found->second;
}

}  // namespace web
