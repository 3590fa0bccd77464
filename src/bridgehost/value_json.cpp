/*
 * Turns a page's JSON arguments into Values and Values back into JSON. The declared kind picks one
 * of two helpers, and a helper's refusal is passed on as an empty optional. Null is no refusal: it
 * becomes 0 or a Text without a string. Texts change code page in both directions, so a Value
 * holds GBK while the JSON side holds UTF-8.
 */
#include "value_json.h"

#include <cmath>
#include <limits>

#include "common/ini_parser.h"
#include "platform/text.h"

namespace web {
namespace {

/// As a script engine turns a number into a 32-bit argument: the integer part, when it fits.
std::optional<int32_t> long_from_json(const Json::Value& argument) {
    if (argument.isNull())
        return 0;
    if (argument.isBool())
        return argument.asBool() ? 1 : 0;
    if (argument.isNumeric()) {
        // Truncating before the range check lets 2147483647.9 through as 2147483647, while
        // 2147483648 is refused; -3.9 becomes -3.
        const double number = std::trunc(argument.asDouble());
        if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max())
            return std::nullopt;
        return static_cast<int32_t>(number);
    }
    if (argument.isString()) {
        constexpr int kNotANumber = std::numeric_limits<int>::max();
        const std::string text = argument.asString();
        const int number = str_to_int(text, kNotANumber);
        // The number must print back as the trimmed text, so "042", "+5" and "4.5" are refused.
        // The failure mark is refused as well, which makes the text "2147483647" unreadable
        // although the JSON number 2147483647 is accepted.
        if (number == kNotANumber || std::to_string(number) != platform::trimmed(text))
            return std::nullopt;
        return number;
    }
    return std::nullopt;
}

std::optional<Text> text_from_json(const Json::Value& argument) {
    if (argument.isNull())
        return Text();
    if (argument.isString())
        return Text(platform::to_gbk(argument.asString()));
    // A real with a whole value counts as integral too: 3.0 gives "3", while 2.5 is refused below.
    if (argument.isIntegral())
        return Text(std::to_string(argument.asInt64()));
    if (argument.isBool())
        return Text(argument.asBool() ? "true" : "false");
    return std::nullopt;
}

}  // namespace

std::optional<Value> value_from_json(const Json::Value& argument, Kind kind) {
    switch (kind) {
        case Kind::kLong:
            if (const auto number = long_from_json(argument))
                return Value(*number);
            return std::nullopt;
        case Kind::kString:
            if (auto text = text_from_json(argument))
                return Value(std::move(*text));
            return std::nullopt;
        case Kind::kNone: break;
    }
    // Kind::kNone gives an empty Value whatever the argument was, which callers can tell from a
    // refusal.
    return Value();
}

Json::Value value_to_json(const Value& value) {
    if (const int32_t* number = std::get_if<int32_t>(&value))
        return *number;
    // A Text that holds no string falls through to JSON null.
    if (const Text* text = std::get_if<Text>(&value); text && *text)
        return platform::from_gbk(**text);
    return Json::Value();
}

const char* kind_name(Kind kind) {
    switch (kind) {
        case Kind::kLong: return "long";
        case Kind::kString: return "string";
        case Kind::kNone: break;
    }
    return "none";
}

}  // namespace web
