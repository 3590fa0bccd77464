#pragma once

#include <vector>

#include "web/page_control.h"

namespace web {

/// What the lambdas of a dispatch table need to read their arguments and give their results.
namespace dispatch {

using Arguments = std::span<const Value>;

constexpr Kind L = Kind::kLong;
constexpr Kind S = Kind::kString;
constexpr Kind N = Kind::kNone;

inline std::string text(Arguments a, size_t i) {
    return text_of(a[i]);
}

inline int32_t number(Arguments a, size_t i) {
    return number_of(a[i]);
}

inline Value text_result(std::string text) {
    return Value(Text(std::move(text)));
}

}  // namespace dispatch

/// One method of a control as a table holds it: what the page is told of it, and what calling it does.
template <typename Control>
struct DispatchEntry {
    using Call = Value (*)(Control&, std::span<const Value>);

    Method method;
    Call call;
};

/// The methods of a table, in its order, for PageControl::methods().
template <typename Control>
std::vector<Method> methods_of(const std::vector<DispatchEntry<Control>>& table) {
    std::vector<Method> methods;
    methods.reserve(table.size());
    for (const DispatchEntry<Control>& entry : table)
        methods.push_back(entry.method);
    return methods;
}

/// Calls the method at `index` of the table; nothing for an index past its end.
template <typename Control>
Value call_entry(const std::vector<DispatchEntry<Control>>& table, size_t index, Control& control,
                 std::span<const Value> arguments) {
    return index < table.size() ? table[index].call(control, arguments) : Value();
}

}  // namespace web
