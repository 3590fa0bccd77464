#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// What a control that web pages script offers the bridge host. A control lives in a shared library of its own, which
// the host loads by name and asks for one instance for each page.

namespace web {

/// A text argument or result: narrow GBK, or null where the page passed null.
using Text = std::optional<std::string>;

/// What crosses between a page and a control: nothing, a 32-bit signed number, or a text.
using Value = std::variant<std::monostate, int32_t, Text>;

enum class Kind { kNone, kLong, kString };

struct Method {
    std::string_view name;
    std::vector<Kind> parameters;
    Kind result = Kind::kNone;
    /// What the method is for, in the control's own words; may be empty.
    std::string_view help = {};
};

/// Where a control raises its events. It may be called from any thread, also after the page has gone.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void raise(std::string_view event, std::vector<Value> arguments) = 0;
};

/// One instance for one page. The host calls it from one thread at a time, with arguments of the declared kinds.
class PageControl {
public:
    virtual ~PageControl() = default;

    virtual std::span<const Method> methods() const = 0;
    virtual std::span<const std::string_view> events() const = 0;

    /// `index` is the method's place in `methods()`.
    virtual Value call(size_t index, std::span<const Value> arguments) = 0;
};

/// The one function that a control library exports, under the name kCreateControl: an instance for the named
/// class, or null when the library does not offer it or cannot start.
using CreateControl = std::unique_ptr<PageControl>(std::string_view class_name, std::shared_ptr<EventSink> sink);
inline constexpr char kCreateControl[] = "web_create_control";

/// A text argument, with null read as the empty text.
inline std::string text_of(const Value& value) {
    const Text* text = std::get_if<Text>(&value);
    return text && *text ? **text : std::string();
}

inline int32_t number_of(const Value& value) {
    const int32_t* number = std::get_if<int32_t>(&value);
    return number ? *number : 0;
}

}  // namespace web
