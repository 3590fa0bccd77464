#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Inside the suite a std::string holds UTF-8. Logs, stored formats, signed content and exported narrow interfaces
/// hold GBK; this is the one converter for those edges. Nothing here looks at the locale.
namespace platform {

/// GBK bytes where they exist and GB18030 for every other character, so different texts never share their bytes.
/// A byte that is not UTF-8 is passed on as it is.
std::string to_gbk(std::string_view utf8);

/// Undoes `to_gbk`. A byte that starts no character becomes U+FFFD.
std::string from_gbk(std::string_view gbk);

/// These give nothing when a character is outside GBK proper or the input is malformed.
std::optional<std::string> to_gbk_exactly(std::string_view utf8);
std::optional<std::string> from_gbk_exactly(std::string_view gbk);

bool is_utf8(std::string_view bytes);

/// Text that a person or another program may have written in either encoding. Many short GBK texts happen to be
/// well-formed UTF-8 made of two-byte sequences, which Chinese in UTF-8 never is; those count as GBK.
std::string from_utf8_or_gbk(std::string_view bytes);

/// A path from a page or a settings file: as it is when it is valid UTF-8, otherwise read as GBK.
std::string native_path(std::string_view bytes);

/// Malformed input becomes U+FFFD.
std::u16string to_utf16(std::string_view utf8);
std::string from_utf16(std::u16string_view utf16);

/// The number of bytes in the character that starts the (non-empty) GBK text.
size_t gbk_char_size(std::string_view gbk);

/// Like string_view::find, but a match starts only where a character does: a trail byte can equal `\`, `|` or '`'.
size_t find_in_gbk(std::string_view gbk, std::string_view wanted, size_t from = 0);

/// The longest run of whole characters that fits into `max_bytes`.
std::string_view cut_gbk(std::string_view gbk, size_t max_bytes);

/// Changes the letters A to Z only.
std::string ascii_lower(std::string_view text);
bool equal_ignoring_case(std::string_view a, std::string_view b);

std::string_view trimmed(std::string_view text, std::string_view blanks = " \t\r\n");

/// The pieces between separators, empty ones included. For UTF-8 text.
std::vector<std::string> split(std::string_view text, std::string_view separator);

/// printf into a string. Not for floating-point numbers, whose form a host program's locale could change.
std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// The number with a point and exactly `decimals` digits after it.
std::string fixed_point(double number, int decimals);

/// A program's path as the Exec line of a D-Bus service file names it. The bus splits that line at blanks outside
/// quotes and has no escapes that it reads reliably, so the path goes in double quotes, or in single ones when it
/// holds a character that double quotes treat specially. Nothing for a path that neither can hold.
std::optional<std::string> bus_exec_word(std::string_view path);

/// Writes every byte but letters, digits and "-_." as %XX, which makes any text a file name or one field of a line.
std::string percent_encode(std::string_view bytes);
std::string percent_decode(std::string_view text);

}  // namespace platform
