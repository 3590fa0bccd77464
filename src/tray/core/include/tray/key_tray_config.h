#pragma once

#include <optional>
#include <string>

#include "platform/folders.h"

/// The tray's settings files beside the program. A value is read afresh each time it is wanted, so an edit counts from
/// its next use; a missing file or key gives the default. Files are UTF-8, or else GBK. Sections and keys are found
/// without regard to case, and a text holds at most 255 characters.
class KeyTrayConfig {
public:
    explicit KeyTrayConfig(platform::Path folder = platform::program_folder()) : m_folder(std::move(folder)) {}

    /// Seconds that the reminder stays once the pointer is off it; 0 or less: until it is closed.
    int GetShowDuration() const;
    /// A certificate with more days left than this is far from expiry.
    int GetDueDays() const;
    /// Whether a certificate far from expiry is reminded all the same.
    int GetShowDlgFlag() const;

    /// A value of the "WLAN" section of data/mateinternet.ini: "wlanType", "AdapterAdress", "UpdateAdress" or
    /// "HelpAdress".
    std::string ReadWlanSetting(std::string_view key) const;
    /// Whether the reminder and the notices go without a notice server.
    bool without_notice_server() const { return ReadWlanSetting("wlanType") == "1"; }

    /// The display name of the key model "VVVV_PPPP" in DriverCfg/usbKeyCfg.ini; nothing for an unknown model.
    std::optional<std::string> LookupKeyName(std::string_view vid_pid) const;

    const platform::Path& folder() const { return m_folder; }

private:
    platform::Path m_folder;
};
