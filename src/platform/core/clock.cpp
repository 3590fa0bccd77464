/*
 * Provides the system clock and converts between epoch seconds, calendar fields and text. The C
 * library counts years from 1900 and months from 0; broken_down and epoch_seconds shift them, so
 * CivilTime holds the plain year and month.
 */
#include "platform/clock.h"

#include <ctime>
#include <thread>

#include "platform/text.h"

namespace platform {
namespace {

class SystemClock final : public Clock {
public:
    int64_t now() const override { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); }

    std::chrono::milliseconds ticks() const override {
        // The steady clock does not jump when the wall clock is set, but its start is arbitrary,
        // so only differences between ticks mean anything.
        return std::chrono::floor<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
    }

    void sleep_for(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

CivilTime broken_down(time_t seconds, std::tm* (*convert)(const time_t*, std::tm*)) {
    std::tm t{};
    // A time that cannot be converted, such as a year too large for the field, gives a default
    // CivilTime.
    if (!convert(&seconds, &t))
        return {};
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

}  // namespace

Clock& system_clock() {
    static SystemClock clock;
    return clock;
}

CivilTime civil_time(int64_t seconds, std::chrono::minutes zone) {
    // The offset is added first and the sum read as UTC: second 0 in a zone of 480 minutes is
    // 08:00 on 1 January 1970.
    return broken_down(seconds + std::chrono::seconds(zone).count(), gmtime_r);
}

int64_t epoch_seconds(const CivilTime& time, std::chrono::minutes zone) {
    std::tm t{time.second, time.minute, time.hour, time.day, time.month - 1, time.year - 1900};
    // timegm carries fields that are out of range into the next unit, and parse_compact_time
    // relies on this to find dates that do not exist.
    return timegm(&t) - std::chrono::seconds(zone).count();
}

CivilTime local_time(int64_t seconds) {
    return broken_down(seconds, localtime_r);
}

std::string compact_time_text(const CivilTime& t) {
    return formatted("%04i%02i%02i%02i%02i%02i", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

std::string readable_time_text(const CivilTime& t) {
    return formatted("%04i-%02i-%02i %02i:%02i:%02i", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

std::optional<CivilTime> parse_compact_time(std::string_view text) {
    constexpr size_t kDigits = 14;
    // If all characters are digits the search gives npos, which is not below 14. Text after the
    // fourteenth digit is ignored.
    if (text.size() < kDigits || text.find_first_not_of("0123456789") < kDigits)
        return std::nullopt;
    const auto number = [&](size_t at, size_t size) { return std::stoi(std::string(text.substr(at, size))); };
    const CivilTime time{number(0, 4), number(4, 2), number(6, 2), number(8, 2), number(10, 2), number(12, 2)};
    // 30 February comes back as a day in March.
    return civil_time(epoch_seconds(time, kUtc), kUtc) == time ? std::optional(time) : std::nullopt;
}

}  // namespace platform
