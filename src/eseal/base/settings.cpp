/*
 * Starts from the defaults in the Settings struct and replaces only those for which the settings
 * file gives a usable value.
 */
#include "eseal/settings.h"

#include "common/ini_parser.h"
#include "common/settings_file.h"

namespace eseal {

Settings Settings::load() {
    IniParser file;
    file.load(settings_file("ESeal.ini"));
    const auto read = [&](std::string_view section, std::string_view key, std::string& value) {
        // An empty text leaves the default, so an entry cannot blank a setting.
        if (std::string text = file.get_string(key, section); !text.empty())
            value = std::move(text);
    };

    Settings settings;
    read("Owner", "ownerOidArc", settings.ownerOidArc);
    read("Service", "DefaultEndpoint", settings.default_endpoint);
    read("Service", "Namespace", settings.service_namespace);
    read("About", "Url", settings.about_url);
    // The fallback 0 fails the test just as a negative entry does: -5 leaves the timeout at 30.
    if (const int seconds = file.get_int("TimeoutSeconds", "Service", 0); seconds > 0)
        settings.service_timeout_seconds = seconds;
    if (const int interval = file.get_int("VerifyIntervalMs", "PageSealer", 0); interval > 0)
        settings.page_verify_interval_ms = interval;
    return settings;
}

}  // namespace eseal
