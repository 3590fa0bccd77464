#pragma once

#include "platform/clock.h"

/// The seal line reads and shows times in the machine's own zone.
namespace eseal {

/// Year, month and day, then as many of hour, minute and second as there are, with anything but digits between them:
/// "2024-05-06 09:10:11.0", "2024/5/6", "2024年5月6日 9:10". Nothing for other texts and for years before 1900.
std::optional<int64_t> parse_service_time(std::string_view text);

/// What the calendar showed at the decimal number of seconds that starts the text. Nothing for an absurd number.
std::optional<platform::CivilTime> local_time_of(std::string_view seconds_text);

}  // namespace eseal
