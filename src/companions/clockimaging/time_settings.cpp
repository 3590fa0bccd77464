/*
 * Turns the configuration into settings the layout can compute with, and formats the signing time
 * by them. `from` replaces out-of-range values with defaults and logs a warning, so an odd
 * configuration does not stop the caller. `shown_time` then depends only on `show_type` and the
 * digits.
 */
#include "time_settings.h"

#include <algorithm>

#include "common/log.h"

namespace {

constexpr float kUsualHeightPerWidth = 2.5f;

int checked(int value, int low, int high, int replacement, const char* warning) {
    if (value >= low && value <= high)
        return value;
    QZ_LOG(kWarn) << warning;
    return replacement;
}

// `substr` throws when the start lies past the end; limiting it gives an empty part for short
// input.
std::string clipped(std::string_view text, size_t at, size_t size) {
    return std::string(text.substr(std::min(at, text.size()), size));
}

std::string last_two(const std::string& text) {
    return text.substr(text.size() - std::min<size_t>(text.size(), 2));
}

}  // namespace

TimeSettings TimeSettings::from(const AppConfig& config) {
    TimeSettings s{.colour = QColor::fromRgb(static_cast<QRgb>(config.TimeColor))};
    // Only the warning matters here; the result is not kept.
    checked(config.TimeFont, 1, 1, 1, "appconfig time font not support,redefine 1");
    s.show_type = checked(config.TimeShowType, 1, 4, 2, "appconfig TimeShowType not support,redefine 2");
    // The check comes before the conversion, so the enum holds only 1 to 3.
    s.position = TimePosition{checked(config.TimeImagePos, 1, 3, 2, "appconfig time pos not support,redefine 2")};
    QZ_LOG(kInfo) << "appconfig time pos,m_nTimePos= " << static_cast<int>(s.position);

    // A file without the key gives 0, which no character can be drawn with either.
    if (config.Rate_H_W_Word < 0)
        QZ_LOG(kWarn) << "appconfig fRate_H_W_Word not support,redefine 2.5";
    // The layout divides by this ratio, so it must stay above 0: 0 and negative values give 2.5,
    // and 0.001 gives 0.01.
    s.height_per_width =
        config.Rate_H_W_Word > 0 ? std::clamp(config.Rate_H_W_Word, 0.01f, 100.f) : kUsualHeightPerWidth;

    s.percent_of_signature_width =
        checked(config.Rate_TimeW_SigW, 50, 100, 80, "appconfig nRate_TimeW_SigW not support,redefine 80");
    // Staying below 100 percent keeps the divisor 1 - p in the layout above 0, here and for the
    // width.
    s.percent_of_total_height =
        checked(config.Rate_TimeH_TotalH, 15, 49, 25, "appconfig nRate_TimeH_TotalH not support,redefine 25");
    s.percent_of_total_width =
        checked(config.Rate_TimeW_TotalW, 30, 70, 55, "appconfig nRate_TimeW_TotalW not support,redefine 55");
    s.align_type = checked(config.Align_Type, 0, 3, 3, "appconfig nAlign_Type not support,redefine 3");
    return s;
}

// For "202405171430", type 1 gives "2024年05月17日 14时30分", 2 the same date alone, 3 "2024/05/17
// 14:30" and 4 "2024/05/17".
std::string TimeSettings::shown_time(std::string_view digits) const {
    const std::string date = clipped(digits, 0, 8);
    const std::string clock = clipped(digits, 8, 4);
    const std::string year = clipped(date, 0, 4);
    const std::string month = clipped(date, 4, 2);
    const std::string hour = clipped(clock, 0, 2);

    const bool with_slashes = show_type == 3 || show_type == 4;
    std::string text =
        with_slashes ? year + "/" + month + "/" + last_two(date) : year + "年" + month + "月" + last_two(date) + "日";
    if (show_type != 2 && show_type != 4)
        text += with_slashes ? " " + hour + ":" + last_two(clock) : " " + hour + "时" + last_two(clock) + "分";
    return text;
}
