#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace eseal {

/// A value of a property bag: a boolean, an integer of 16 or 32 bits, or a GBK string.
using BagValue = std::variant<bool, int32_t, std::string>;
/// Named values in the order they were written, as a host that keeps a control's properties by name stores them.
using PropertyBag = std::vector<std::pair<std::string, BagValue>>;

}  // namespace eseal
