#pragma once

#include <QColor>

#include "common/app_config.h"

enum class TimePosition { kOver = 1, kBelow = 2, kBeside = 3 };

/// How the signing time is put onto a signature: the section [TimeImage], checked.
struct TimeSettings {
    static TimeSettings from(const AppConfig& config);

    /// The digits "yyyyMMddHHmm" as they are shown. A short text gives short or empty pieces.
    std::string shown_time(std::string_view digits) const;

    QColor colour;
    int show_type;
    TimePosition position;
    float height_per_width;  ///< of one narrow character
    int percent_of_signature_width;
    int percent_of_total_height;
    int percent_of_total_width;
    int align_type;
};
