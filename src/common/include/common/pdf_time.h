#pragma once

#include <string>
#include <string_view>

enum class TimeForm {
    kPdfDate,    ///< D:20240506091011+08'00'
    kCompact,    ///< 20240506091011
    kSeparated,  ///< 2024年05月06日09时10分11秒, or the same with any one character between the numbers
};

/// The time as "2024-05-06 09:10:11"; a PDF date of another zone is moved to UTC+8.
/// Empty when the text, which may come from a file, is not of the given form.
std::string format_pdf_time(std::string_view text, TimeForm form);
