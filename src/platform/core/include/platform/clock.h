#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

/// Code that reads the time or waits for long takes a Clock, so that a test can hand it one of its own.
class Clock {
public:
    virtual ~Clock() = default;

    /// Seconds since 1970-01-01 00:00 UTC.
    virtual int64_t now() const = 0;
    /// Time since the system started; it never jumps.
    virtual std::chrono::milliseconds ticks() const = 0;
    virtual void sleep_for(std::chrono::milliseconds duration) = 0;
};

Clock& system_clock();

/// What a calendar and a wall clock show.
struct CivilTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;

    auto operator<=>(const CivilTime&) const = default;
};

constexpr std::chrono::minutes kUtc{0};

/// Times marked "+08'00'", and the zoneless ones stored beside them, are in this zone wherever the machine stands.
constexpr std::chrono::minutes kUtcPlus8{8 * 60};

CivilTime civil_time(int64_t seconds, std::chrono::minutes zone);
int64_t epoch_seconds(const CivilTime& time, std::chrono::minutes zone);

/// In the machine's zone: for logs and for what a person is shown as "now".
CivilTime local_time(int64_t seconds);

/// "20240506091011"
std::string compact_time_text(const CivilTime& time);

/// "2024-05-06 09:10:11"
std::string readable_time_text(const CivilTime& time);

/// Reads the fourteen digits at the start of the text. Nothing when they are not there or name no real moment.
std::optional<CivilTime> parse_compact_time(std::string_view text);

}  // namespace platform
