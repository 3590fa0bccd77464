#pragma once

#include <functional>

#include "common/json.h"
#include "common/log.h"

/// Absent, null, [] and {} all mean that a key was not given.
inline bool is_given(const Json::Value& value) {
    return !value.empty();
}

/// A whole number that fits 32 bits. 10.0 and 1e2 are not.
inline bool is_json_integer(const Json::Value& value) {
    return (value.type() == Json::intValue || value.type() == Json::uintValue) && value.isInt();
}

/// Reads the members of one object of the parameter JSON, each by its rule. A key that is not given changes nothing.
/// The first key of a wrong type is logged and leaves its code, and all later calls do nothing.
class MemberReader {
public:
    using NestedReader = std::function<uint32_t(const Json::Value&)>;

    explicit MemberReader(const Json::Value& object) : m_object(object) {}

    /// 0 while all is well.
    uint32_t code() const { return m_code; }

    /// The member's text, when it is given and is one.
    std::optional<std::string> text(std::string_view key, uint32_t code, LogLevel level = LogLevel::kError);
    void text(std::string_view key, std::string& into, uint32_t code);
    /// A decimal number inside a string; `fallback` when the string holds none.
    void number_text(std::string_view key, int& into, int fallback, uint32_t code);
    /// "true", "false", or a decimal number inside a string.
    void flag_text(std::string_view key, int& into, uint32_t code, LogLevel level = LogLevel::kError);
    void integer(std::string_view key, int& into, uint32_t code);
    void object(std::string_view key, uint32_t code, const NestedReader& read);
    /// Unlike the other rules, this one also hands on an empty array.
    void array(std::string_view key, uint32_t code, const NestedReader& read);

    /// The member as it is; null after a failure.
    const Json::Value& peek(std::string_view key) const;

private:
    void refuse(std::string_view key, std::string_view wanted, uint32_t code, LogLevel level = LogLevel::kError);

    const Json::Value& m_object;
    uint32_t m_code = 0;
};
