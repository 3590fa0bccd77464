#include "common/json.h"

#include <json/reader.h>
#include <json/writer.h>

#include <algorithm>
#include <memory>

#include "platform/text.h"

namespace json {
namespace {

constexpr int kMaxDepth = 100;
constexpr size_t kIndent = 3;
constexpr size_t kRightMargin = 74;

std::string string_literal(const std::string& text) {
    constexpr std::string_view kEscaped = "\"\\\b\f\n\r\t";
    constexpr std::string_view kEscapeLetters = "\"\\bfnrt";

    // A stray lead byte would swallow the backslash after it once the text is GBK.
    const std::string clean = platform::is_utf8(text) ? text : platform::from_utf16(platform::to_utf16(text));
    std::string out = "\"";
    out.reserve(clean.size() + 2);
    for (const char c : clean) {
        if (static_cast<uint8_t>(c) >= ' ' && c != '"' && c != '\\')
            out += c;
        else if (const size_t index = kEscaped.find(c); index != std::string_view::npos)
            out += {'\\', kEscapeLetters[index]};
        else
            out += platform::formatted("\\u%04X", c);
    }
    return out += '"';
}

bool has_children(const Json::Value& value) {
    return (value.isArray() || value.isObject()) && !value.empty();
}

std::string leaf(const Json::Value& value) {
    switch (value.type()) {
        case Json::nullValue: return "null";
        case Json::stringValue: return string_literal(value.asString());
        case Json::arrayValue: return "[]";
        case Json::objectValue: return "{}";
        default: return value.asString();
    }
}

void append_compact(std::string& out, const Json::Value& value) {
    if (!has_children(value)) {
        out += leaf(value);
        return;
    }
    out += value.isObject() ? '{' : '[';
    for (auto child = value.begin(); child != value.end(); ++child) {
        if (child != value.begin())
            out += ',';
        if (value.isObject())
            out += string_literal(child.name()) + ':';
        append_compact(out, *child);
    }
    out += value.isObject() ? '}' : ']';
}

/// "[ 1, 2 ]" for an array of leaves that is short enough.
std::optional<std::string> on_one_line(const Json::Value& value) {
    if (!value.isArray() || value.size() * 3 >= kRightMargin || std::any_of(value.begin(), value.end(), has_children))
        return std::nullopt;
    std::string line;
    for (const Json::Value& element : value)
        line += (line.empty() ? "[ " : ", ") + leaf(element);
    line += " ]";
    return platform::to_gbk(line).size() < kRightMargin ? std::optional(line) : std::nullopt;
}

void append_styled(std::string& out, const Json::Value& value, size_t indent) {
    if (const auto line = has_children(value) ? on_one_line(value) : leaf(value)) {
        out += *line;
        return;
    }
    out += value.isObject() ? '{' : '[';
    for (auto child = value.begin(); child != value.end(); ++child) {
        out += child == value.begin() ? "\n" : ",\n";
        out.append(indent + kIndent, ' ');
        if (value.isObject())
            out += string_literal(child.name()) + " : ";
        append_styled(out, *child, indent + kIndent);
    }
    out += '\n';
    out.append(indent, ' ');
    out += value.isObject() ? '}' : ']';
}

}  // namespace

std::optional<Json::Value> read(std::string_view gbk) {
    return read_utf8(platform::from_gbk(gbk));
}

std::optional<Json::Value> read_utf8(std::string_view utf8) {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["allowTrailingCommas"] = false;
    builder["stackLimit"] = kMaxDepth;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    try {
        Json::Value value;
        if (!utf8.empty() && reader->parse(utf8.data(), utf8.data() + utf8.size(), &value, nullptr))
            return value;
    } catch (const Json::Exception&) {
        // Nesting beyond the limit is the one fault that jsoncpp throws for.
    }
    return std::nullopt;
}

std::string write_compact(const Json::Value& value) {
    return platform::to_gbk(write_compact_utf8(value));
}

std::string write_compact_utf8(const Json::Value& value) {
    std::string out;
    append_compact(out, value);
    return out += '\n';
}

std::string write_styled(const Json::Value& value) {
    std::string out;
    append_styled(out, value, 0);
    return platform::to_gbk(out += '\n');
}

const Json::Value& member(const Json::Value& value, std::string_view key) {
    const Json::Value* found = value.isObject() ? value.find(key.data(), key.data() + key.size()) : nullptr;
    return found ? *found : Json::Value::nullSingleton();
}

std::string text_member(const Json::Value& value, std::string_view key, std::string_view fallback) {
    const Json::Value& found = member(value, key);
    return found.isString() ? found.asString() : std::string(fallback);
}

int int_member(const Json::Value& value, std::string_view key, int fallback) {
    const Json::Value& found = member(value, key);
    return found.isInt() ? found.asInt() : fallback;
}

}  // namespace json
