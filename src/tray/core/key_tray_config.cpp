#include "tray/key_tray_config.h"

#include "common/ini_parser.h"
#include "platform/text.h"

namespace {

/// What a value can hold, in UTF-16 code units.
constexpr size_t kMaxValueUnits = 255;

std::optional<std::string> value_in(const platform::Path& file, std::string_view section, std::string_view key) {
    const auto bytes = platform::read_file(file);
    if (!bytes)
        return std::nullopt;
    const std::string_view raw = as_text(*bytes);
    IniParser ini;
    ini.parse(platform::is_utf8(raw) ? std::string(raw) : platform::from_gbk(raw));
    for (const IniEntry& entry : ini.entries()) {
        if (platform::equal_ignoring_case(entry.section, section) && platform::equal_ignoring_case(entry.key, key)) {
            std::u16string units = platform::to_utf16(entry.value);
            if (units.size() > kMaxValueUnits)
                units.resize(kMaxValueUnits);
            return platform::from_utf16(units);
        }
    }
    return std::nullopt;
}

int number_in(const platform::Path& file, std::string_view section, std::string_view key, int fallback) {
    const auto text = value_in(file, section, key);
    return text ? str_to_int(*text, 0) : fallback;
}

}  // namespace

int KeyTrayConfig::GetShowDuration() const {
    return number_in(m_folder / "TimeDur.cfg", "ShowTime", "Duration", 3);
}

int KeyTrayConfig::GetDueDays() const {
    return number_in(m_folder / "TimeDur.cfg", "DueDays", "ShowDays", 60);
}

int KeyTrayConfig::GetShowDlgFlag() const {
    return number_in(m_folder / "TimeDur.cfg", "ValidPeriodShowDlg", "IsShowDlg", 0);
}

std::string KeyTrayConfig::ReadWlanSetting(std::string_view key) const {
    return value_in(m_folder / "data" / "mateinternet.ini", "WLAN", key).value_or("");
}

std::optional<std::string> KeyTrayConfig::LookupKeyName(std::string_view vid_pid) const {
    auto name = value_in(m_folder / "DriverCfg" / "usbKeyCfg.ini", vid_pid, "name");
    return name && !name->empty() ? name : std::nullopt;
}
