#include "common/pdf_time.h"

#include "common/ini_parser.h"
#include "platform/clock.h"

namespace {

constexpr size_t kCompactSize = 14;

/// What follows the digits of a PDF date: "Z", "+08'00'", "-05", or nothing.
std::optional<std::chrono::minutes> parse_zone(std::string_view zone) {
    if (zone.empty())
        return platform::kUtcPlus8;
    if (zone.front() == 'Z')
        return platform::kUtc;
    const int hours = str_to_int(zone.substr(1, 2), -1);
    const int minutes = zone.size() > 4 ? str_to_int(zone.substr(zone[3] == '\'' ? 4 : 3, 2), -1) : 0;
    if ((zone.front() != '+' && zone.front() != '-') || hours < 0 || hours > 23 || minutes < 0 || minutes > 59)
        return std::nullopt;
    return std::chrono::minutes(hours * 60 + minutes) * (zone.front() == '-' ? -1 : 1);
}

std::optional<platform::CivilTime> parse_pdf_date(std::string_view text) {
    if (!text.starts_with("D:"))
        return std::nullopt;
    text.remove_prefix(2);
    const auto time = platform::parse_compact_time(text);
    const auto zone = time ? parse_zone(text.substr(kCompactSize)) : std::nullopt;
    if (!zone)
        return std::nullopt;
    return platform::civil_time(platform::epoch_seconds(*time, *zone), platform::kUtcPlus8);
}

std::optional<platform::CivilTime> parse_separated(std::string_view text) {
    constexpr std::string_view kYear = "年";
    const size_t gap = text.find(kYear) != std::string_view::npos ? kYear.size() : 1;
    std::string digits(text.substr(0, 4));
    for (size_t at = 4 + gap; at < text.size() && digits.size() < kCompactSize; at += 2 + gap)
        digits += text.substr(at, 2);
    return platform::parse_compact_time(digits);
}

}  // namespace

std::string format_pdf_time(std::string_view text, TimeForm form) {
    const auto time = form == TimeForm::kPdfDate   ? parse_pdf_date(text)
                      : form == TimeForm::kCompact ? platform::parse_compact_time(text)
                                                   : parse_separated(text);
    return time ? platform::readable_time_text(*time) : std::string();
}
