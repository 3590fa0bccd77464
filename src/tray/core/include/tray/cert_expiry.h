#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tray/key_tray_config.h"
#include "tray/tray_log.h"

class ZRQUtil;

/// The pieces of the text between whole separators, without the empty ones. A name that holds a single "&" or "|"
/// stays whole.
std::vector<std::string> split_by_separator(std::string_view text, std::string_view separator);

/// "还有%d小时过期" and its kin, for less than a day either side of the end of validity.
std::string FormatRemainText(int64_t hours, int64_t minutes);

/// How far the end of validity lies from now.
struct Expiry {
    int64_t days = 0;  ///< whole days left; negative when already past
    std::string date_text;
    std::string remain_text;
};

/// Reads the end of validity from the first fourteen digits "yyyyMMddhhmmss", a time in UTC+8 as the certificate
/// library gives it. Nothing when they name no real moment.
std::optional<Expiry> FormatExpiry(std::string_view validity, int64_t now);

/// What an expiry check learns of the plugged-in key. A check starts from nothing, so a key that matches no
/// certificate never shows another user's name or identifier.
struct KeyHolder {
    std::string user_name;
    std::string env_sn;     ///< the first part of the container name
    std::string entity_id;  ///< goes into links
    std::string remind_text;
};

/// Finds the certificate of the plugged-in key and tells how long it stays valid.
class CertExpiryCheck {
public:
    CertExpiryCheck(const KeyTrayConfig& config, const TrayLog& log, platform::Clock& clock)
        : m_config(config), m_log(log), m_clock(clock) {}

    /// The object identifier of the entity extension.
    static constexpr char kEntityOid[] = "1.2.86.11.7.1.8";

    /// `vid_pid` is the model of the key, such as "096E_0703". True when a reminder is due: the certificate expires
    /// within "ShowDays" or has expired, or "IsShowDlg" asks to remind all the same.
    bool run(ZRQUtil& library, std::string_view vid_pid);

    const KeyHolder& holder() const { return m_holder; }

private:
    std::optional<bool> check_entry(ZRQUtil& library, const std::string& entry, const std::string& vid_pid);

    const KeyTrayConfig& m_config;
    const TrayLog& m_log;
    platform::Clock& m_clock;
    KeyHolder m_holder;
};
