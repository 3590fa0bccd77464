#pragma once

#include <string>
#include <string_view>

namespace eseal {

/// The lines of a seal's tooltip markup as plain text: a row or a line break ends a line, other tags go, and the
/// escaped characters come back.
std::string plain_tip(std::string_view markup);

}  // namespace eseal
