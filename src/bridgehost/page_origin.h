#pragma once

#include <sys/types.h>

#include <string_view>

namespace web {

/// Where a page of an origin comes from, as far as the host can tell.
enum class OriginPlace {
    /// A site elsewhere, which the browser vouches for by its name.
    kElsewhere,
    /// A port of this computer whose every listener, on every address that the name leads to, is the user's.
    kHeldByUser,
    /// A port of this computer that another user's process may hold, on at least one of its addresses: whatever it
    /// serves, anyone may have served it.
    kNotHeldByUser,
};

/// An origin on an address of this computer, a loopback one or any other, is only a port: whoever holds the port's
/// listener serves the page, and a browser that is sent there takes it for the listed site. Such an origin counts as
/// the user's page only while the user's own processes hold every listener that would take the browser's
/// connection, on every address that its name leads to ("localhost" is 127.0.0.1 and ::1). An origin that cannot be
/// read, or whose listeners the kernel does not name, is not the user's.
OriginPlace where_served(std::string_view origin, uid_t user);

}  // namespace web
