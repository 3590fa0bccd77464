#pragma once

#include <cerrno>
#include <string>

#include "platform/file.h"

/// Empty when the file cannot be read. Where that differs from an empty file, use platform::read_file.
std::string read_whole_file(const platform::Path& path);

/// 0 when there is no such file.
int64_t get_file_size(const platform::Path& path);

/// "no error" for 0, otherwise the code in decimal.
std::string get_error_text(int code = errno);

/// The text as XML character data or an attribute value: the five reserved characters as entities, and the control
/// characters that XML cannot hold as blanks.
std::string xml_escaped(std::string_view text);
