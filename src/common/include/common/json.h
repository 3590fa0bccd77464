#pragma once

#include <json/value.h>

#include <optional>
#include <string>
#include <string_view>

/// Every JSON text of the suite is read and written here. A Json::Value holds UTF-8, and the texts that are stored
/// and exchanged hold GBK, unescaped. jsoncpp alone manages neither direction: its reader takes a GBK trail byte 0x5C
/// for a backslash, and its writers escape whatever is not ASCII.
namespace json {

/// Nothing when the text does not start with a JSON value. Comments are allowed.
std::optional<Json::Value> read(std::string_view gbk);
std::optional<Json::Value> read_utf8(std::string_view utf8);

/// One line without blanks, keys in ascending order, and a line feed.
std::string write_compact(const Json::Value& value);
std::string write_compact_utf8(const Json::Value& value);

/// Several lines, indented by three blanks, and a line feed.
std::string write_styled(const Json::Value& value);

/// A member of what may not even be an object; null when there is none. Unlike operator[], it never throws.
const Json::Value& member(const Json::Value& value, std::string_view key);

/// The member when it has that type, otherwise the default.
std::string text_member(const Json::Value& value, std::string_view key, std::string_view fallback = {});
int int_member(const Json::Value& value, std::string_view key, int fallback = 0);

}  // namespace json
