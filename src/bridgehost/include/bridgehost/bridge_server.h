#pragma once

#include <functional>
#include <memory>

#include "bridgehost/bridge_settings.h"
#include "bridgehost/host_identity.h"
#include "web/page_control.h"

namespace web {

/// Makes the control of a class for one page; null when there is none.
using ControlFactory =
    std::function<std::unique_ptr<PageControl>(const std::string& class_name, std::shared_ptr<EventSink> sink)>;

/// The HTTPS side of the bridge on the loopback addresses, proving itself with the user's host identity.
/// docs/web-bridge.md gives its requests.
///
/// Every connection must come from a process of this user (others are closed unread), and every request must name
/// this host in `Host` (so that a rebound DNS name reaches nothing) and come from a listed origin, which is decided
/// from its headers before its body is read. A listed origin on this computer is only a port, and counts only while
/// the user's own processes hold it (`page_origin.h`). Each page that creates a control gets its own instance and a
/// random token for it; the token works for that origin alone. An instance whose page has stopped asking for events
/// goes away. A page waits for events with one long poll at a time, and the pages of one site with a bounded number,
/// so that other pages are always served.
class BridgeServer {
public:
    BridgeServer(BridgeSettings settings, const HostIdentity& identity, ControlFactory factory);
    ~BridgeServer();

    /// Binds the settings' port, or any free one when it is 0. False when it is taken.
    bool bind();
    uint16_t port() const;

    /// Serves until `stop`, from another thread or a signal handler's helper.
    void serve();
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace web
