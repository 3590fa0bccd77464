#pragma once

#include <string>
#include <string_view>

namespace eseal {

/// The tip of a seal read from its document and not verified yet.
inline constexpr char kNotVerifiedTip[] =
    "<table align=left valign=middle><tr><td><icon idres=139></td><td><font color=red size=10pt "
    "style=b>签章还未有验证过<br>请验证签章!</font></td></tr></table>";

/// The lines of a seal's tooltip markup as plain text: a row or a line break ends a line, other tags go, and the
/// escaped characters come back.
std::string plain_tip(std::string_view markup);

}  // namespace eseal
