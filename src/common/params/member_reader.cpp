#include "member_reader.h"

#include "common/ini_parser.h"

const Json::Value& MemberReader::peek(std::string_view key) const {
    return m_code == 0 ? json::member(m_object, key) : Json::Value::nullSingleton();
}

void MemberReader::refuse(std::string_view key, std::string_view wanted, uint32_t code, LogLevel level) {
    m_code = code;
    if (const QZLog* log = QZLog::current(); log && log->is_enabled(level))
        log->begin_line(level, __FILE__, __LINE__) << "json \"" << key << "\" is not a " << wanted << " parameter";
}

std::optional<std::string> MemberReader::text(std::string_view key, uint32_t code, LogLevel level) {
    const Json::Value& value = peek(key);
    if (value.isString())
        return value.asString();
    if (is_given(value))
        refuse(key, "string", code, level);
    return std::nullopt;
}

void MemberReader::text(std::string_view key, std::string& into, uint32_t code) {
    if (auto given = text(key, code))
        into = std::move(*given);
}

void MemberReader::number_text(std::string_view key, int& into, int fallback, uint32_t code) {
    if (const auto given = text(key, code))
        into = str_to_int(*given, fallback);
}

void MemberReader::flag_text(std::string_view key, int& into, uint32_t code, LogLevel level) {
    if (const auto given = text(key, code, level))
        into = *given == "true" ? 1 : str_to_int(*given, 0);
}

void MemberReader::integer(std::string_view key, int& into, uint32_t code) {
    const Json::Value& value = peek(key);
    if (is_json_integer(value))
        into = value.asInt();
    else if (is_given(value))
        refuse(key, "int", code);
}

void MemberReader::object(std::string_view key, uint32_t code, const NestedReader& read) {
    const Json::Value& value = peek(key);
    if (!is_given(value))
        return;
    if (value.isObject())
        m_code = read(value);
    else
        refuse(key, "object", code);
}

void MemberReader::array(std::string_view key, uint32_t code, const NestedReader& read) {
    const Json::Value& value = peek(key);
    if (value.isArray())
        m_code = read(value);
    else if (is_given(value))
        refuse(key, "object", code);
}
