/*
 * Turns the service's time texts into seconds since 1970, and stored seconds into calendar fields,
 * both in the machine's zone. A service text is reduced to six numbers, written out again as
 * fourteen digits, checked by the platform's parser and only then given to mktime.
 */
#include "local_time.h"

#include <array>
#include <charconv>
#include <ctime>

#include "platform/text.h"

namespace eseal {
namespace {

constexpr int kFirstYear = 1900;
/// In the year 9999.
constexpr int64_t kLastSecond = 253'400'000'000;

std::optional<int64_t> seconds_of_local(const platform::CivilTime& time) {
    if (time.year < kFirstYear)
        return std::nullopt;
    // std::tm counts months from 0 and years from 1900, so May 2024 becomes 4 and 124. The -1
    // leaves it to mktime to find out whether summer time applies.
    std::tm fields{.tm_sec = time.second,
                   .tm_min = time.minute,
                   .tm_hour = time.hour,
                   .tm_mday = time.day,
                   .tm_mon = time.month - 1,
                   .tm_year = time.year - kFirstYear,
                   .tm_isdst = -1};
    const std::time_t seconds = std::mktime(&fields);
    return seconds == -1 ? std::nullopt : std::optional<int64_t>(seconds);
}

}  // namespace

std::optional<int64_t> parse_service_time(std::string_view text) {
    std::array<int, 6> numbers{};
    for (int& number : numbers) {
        // Without a further digit the text becomes empty, from_chars changes nothing and the
        // number stays 0: "2024/5/6" means midnight.
        text.remove_prefix(std::min(text.size(), text.find_first_of("0123456789")));
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (error == std::errc::result_out_of_range)
            return std::nullopt;
        text.remove_prefix(static_cast<size_t>(end - text.data()));
    }
    const auto [year, month, day, hour, minute, second] = numbers;
    // The padding turns 2024, 5, 6 into "20240506000000". A number too wide for its place, such as
    // hour 100, makes the text longer than 14 and is refused.
    const std::string digits = platform::formatted("%04d%02d%02d%02d%02d%02d", year, month, day, hour, minute, second);
    const auto time = digits.size() == 14 ? platform::parse_compact_time(digits) : std::nullopt;
    return time ? seconds_of_local(*time) : std::nullopt;
}

std::optional<platform::CivilTime> local_time_of(std::string_view seconds_text) {
    int64_t seconds = 0;
    const auto result = std::from_chars(seconds_text.data(), seconds_text.data() + seconds_text.size(), seconds);
    if (result.ec == std::errc::result_out_of_range || seconds < 0 || seconds > kLastSecond)
        return std::nullopt;
    return platform::local_time(seconds);
}

}  // namespace eseal
