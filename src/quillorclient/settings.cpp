/*
 * Reads the client's settings from one section of an INI file. Each ServerHost entry adds a
 * server, in the order in which Client::connect() later tries them; the other settings are single
 * values, some with a fallback.
 */
#include "settings.h"

#include <algorithm>

#include "common/ini_parser.h"
#include "platform/text.h"

namespace svs {
namespace {

constexpr char kSection[] = "QuillorClient";
constexpr std::string_view kScheme = "tcp://";
constexpr int kDefaultTimeoutSeconds = 30;

/// "tcp://host:port". Options may follow after a blank; none is known.
std::optional<Server> parse_server(std::string_view value) {
    if (!value.starts_with(kScheme))
        return std::nullopt;
    value.remove_prefix(kScheme.size());
    const std::string_view address = value.substr(0, value.find_first_of(" \t"));
    const size_t colon = address.rfind(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const std::string_view host = platform::trimmed(address.substr(0, colon), "[]");
    // A port such as 70000 does not fit into 16 bits and becomes 0, which refuses the entry.
    const uint16_t port = checked_cast<uint16_t>(str_to_int(address.substr(colon + 1), 0)).value_or(0);
    return host.empty() || port == 0 ? std::nullopt : std::optional(Server{std::string(host), port});
}

}  // namespace

std::optional<Settings> Settings::read(const platform::Path& file) {
    IniParser ini;
    ini.load(file);
    Settings settings;
    for (const IniEntry& entry : ini.entries()) {
        if (entry.section != kSection || entry.key != "ServerHost")
            continue;
        // An entry that cannot be parsed is passed over without spoiling the others.
        if (const auto server = parse_server(entry.value))
            settings.servers.push_back(*server);
    }
    // A file that cannot be read ends here too, as it names no server.
    if (settings.servers.empty())
        return std::nullopt;

    settings.application = platform::to_gbk(platform::from_utf8_or_gbk(ini.get_string("SVSApplicationName", kSection)));
    const int timeout = ini.get_int("ServerTimeout", kSection, 0);
    // Zero and negative values count as not set and give 30 seconds.
    settings.timeout = std::chrono::seconds(timeout > 0 ? timeout : kDefaultTimeoutSeconds);
    settings.log_file = platform::native_path(ini.get_string("LogFile", kSection));
    const LogLevel level{ini.get_int("LogLevel", kSection, static_cast<int>(settings.log_level))};
    // Numbers outside the known levels are moved to the nearest one rather than refused.
    settings.log_level = std::clamp(level, LogLevel::kOk, LogLevel::kDebug);
    return settings;
}

}  // namespace svs
