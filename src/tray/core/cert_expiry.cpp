#include "tray/cert_expiry.h"

#include <charconv>

#include "ZRQAppCOM.h"
#include "certlib/zrq_util.h"
#include "platform/text.h"

namespace {

constexpr int64_t kDay = 86400;
constexpr int64_t kHour = 3600;
constexpr int64_t kMinute = 60;
constexpr auto kSettleTime = std::chrono::milliseconds(1000);

constexpr char kExpiredText[] = "你的证书有效期到%s，已经过期%d天。";
constexpr char kExpiringText[] = "你的证书有效期到%s，剩余%d天即将过期。";
constexpr char kFarText[] = "你的证书有效期到%s。";
// A plain comma here, where the others have a full-width one.
constexpr char kLastDayText[] = "你的证书有效期到%s,%s。";

std::string without(std::string text, std::string_view unwanted) {
    for (size_t at; (at = text.find(unwanted)) != std::string::npos;)
        text.erase(at, unwanted.size());
    return text;
}

int as_int(int64_t number) {
    return static_cast<int>(std::clamp<int64_t>(number, INT32_MIN, INT32_MAX));
}

}  // namespace

std::vector<std::string> split_by_separator(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    for (std::string& piece : platform::split(text, separator)) {
        if (!piece.empty())
            pieces.push_back(std::move(piece));
    }
    return pieces;
}

std::string FormatRemainText(int64_t hours, int64_t minutes) {
    if (hours > 0)
        return platform::formatted("还有%d小时过期", as_int(hours));
    if (hours < 0)
        return platform::formatted("已过期%d小时", as_int(-hours));
    if (minutes > 0)
        return platform::formatted("还有%d分钟过期", as_int(minutes));
    if (minutes < 0)
        return platform::formatted("已过期%d分钟", as_int(-minutes));
    return "已过期";
}

std::optional<Expiry> FormatExpiry(std::string_view validity, int64_t now) {
    const auto time = platform::parse_compact_time(validity);
    if (!time || time->year < 1900)
        return std::nullopt;
    const int64_t d = platform::epoch_seconds(*time, platform::kUtcPlus8) - now;
    const int64_t days = d / kDay;
    const int64_t hours = d / kHour - 24 * days;
    const int64_t minutes = d / kMinute - 60 * (d / kHour);
    return Expiry{days, platform::formatted("%d年%d月%d日", time->year, time->month, time->day),
                  FormatRemainText(hours, minutes)};
}

bool CertExpiryCheck::run(ZRQUtil& library, std::string_view vid_pid) {
    m_holder = {};
    m_clock.sleep_for(kSettleTime);
    m_log.WriteLog("检查证书有效期开始");
    if (!library.ready()) {
        m_log.WriteLog("加载ZRQ控件失败");
        return false;
    }
    const auto list = library.user_list();
    if (!list) {
        m_log.WriteLog("获取userlist失败");
        return false;
    }
    m_log.WriteLog(*list);
    const std::string wanted = without(std::string(vid_pid), "0x");
    for (const std::string& entry : split_by_separator(*list, "&&&")) {
        if (const auto due = check_entry(library, entry, wanted))
            return *due;
    }
    return false;
}

/// Nothing when the entry is not the key's, or its certificate cannot be read; otherwise whether a reminder is due.
std::optional<bool> CertExpiryCheck::check_entry(ZRQUtil& library, const std::string& entry,
                                                 const std::string& vid_pid) {
    const auto pieces = split_by_separator(entry, "||");
    if (pieces.size() < 2)
        return std::nullopt;
    const std::string& container = pieces[1];
    const auto parts = split_by_separator(container, "/");
    if (parts.size() < 2)
        return std::nullopt;
    m_holder.env_sn = parts[0];
    if (library.device_info(parts[1], zrq::kDeviceVidPid) != vid_pid)
        return std::nullopt;

    m_log.WriteLog("插入一个有效的key");
    m_holder.user_name = pieces[0];
    const auto certificate = library.export_certificate(container);
    if (!certificate)
        return std::nullopt;
    auto entity = library.certificate_extension(*certificate, kEntityOid);
    if (!entity || entity->empty())
        entity = library.certificate_entity(*certificate);
    if (!entity)
        return std::nullopt;
    m_holder.entity_id = *entity;
    m_log.WriteLog("导出证书");

    const auto validity = library.certificate_info(*certificate, zrq::kCertValidUntil);
    if (!validity)
        return std::nullopt;
    m_log.WriteLog("获取证书有效期");
    const auto expiry = FormatExpiry(*validity, m_clock.now());
    if (!expiry)
        return std::nullopt;

    const char* date = expiry->date_text.c_str();
    const int days = as_int(expiry->days);
    if (days < 0) {
        m_holder.remind_text = platform::formatted(kExpiredText, date, -days);
        return true;
    }
    if (days == 0) {
        m_holder.remind_text = platform::formatted(kLastDayText, date, expiry->remain_text.c_str());
        return true;
    }
    if (days <= m_config.GetDueDays()) {
        m_holder.remind_text = platform::formatted(kExpiringText, date, days);
        return true;
    }
    m_holder.remind_text = platform::formatted(kFarText, date);
    return m_config.GetShowDlgFlag() != 0;
}
