/*
 * Handles the two set-up switches and records the day's first start, all through values in the key
 * tree. Removal deletes the reader's own keys outright, but touches the .pdf entries only where
 * they still hold its file type. The stored time is rewritten only when its UTC day differs from
 * today's.
 */
#include "user_state.h"

#include "platform/clock.h"
#include "platform/key_tree.h"
#include "platform/text.h"

namespace key_tree = platform::key_tree;

namespace {

constexpr char kFileType[] = "inkdesk.document";
constexpr char kStartDayKey[] = R"(software\inkdesk\et)";
constexpr char kStartDayValue[] = "repact";
constexpr int64_t kSecondsPerDay = 86400;

void remove_value_if_ours(std::string_view key, std::string_view name) {
    if (key_tree::get_text(key, name) == kFileType)
        key_tree::remove_value(key, name);
}

void remove_file_association() {
    key_tree::remove_key(std::string(R"(Software\Classes\)") + kFileType);
    remove_value_if_ours(R"(Software\Classes\.pdf)", "");
    remove_value_if_ours(R"(Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\.pdf)", "ProgId");
    key_tree::remove_key(R"(Software\inkdesk)");
}

/// -1 when no time is stored.
int64_t days_since_stored_time(std::string_view key, std::string_view name, int64_t now) {
    const auto stored = key_tree::get_number(key, name);
    // Both times are cut to whole days before the subtraction, so midnight counts and not 24
    // hours: 86399 and 86400 are one second apart and give 1.
    return stored ? now / kSecondsPerDay - *stored / kSecondsPerDay : -1;
}

}  // namespace

bool install_switches(const std::vector<std::string>& arguments) {
    const std::string first = arguments.empty() ? "" : platform::ascii_lower(arguments.front());
    if (first == "/uninst")
        remove_file_association();
    return first == "/inst" || first == "/uninst";
}

void record_start_day() {
    const int64_t now = platform::system_clock().now();
    // The -1 for a missing time passes this test too, so the very first start is stored.
    if (days_since_stored_time(kStartDayKey, kStartDayValue, now) != 0)
        (void)key_tree::set(kStartDayKey, {{kStartDayValue, static_cast<uint32_t>(now)}});
}
