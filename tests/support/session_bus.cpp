#include "support/session_bus.h"

#include <cstdlib>

#include "platform/text.h"
#include "support/files.h"
#include "support/home.h"

namespace support {
namespace {

std::string bus_config(const std::optional<platform::Path>& services) {
    std::string config = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=)" + platform::percent_encode(home().string()) +
                         R"(</listen>
  <auth>EXTERNAL</auth>
)";
    if (services)
        config += "  <servicedir>" + services->string() + "</servicedir>\n";
    config += R"(  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
    return config;
}

}  // namespace

SessionBus::SessionBus(std::optional<platform::Path> services) {
    const platform::Path config = write_file("session-bus.conf", bus_config(services));
    m_daemon.emplace(
        std::vector<std::string>{"dbus-daemon", "--nofork", "--print-address=1", "--config-file=" + config.string()});
    m_address = m_daemon->wait_for_line("");
    setenv("DBUS_SESSION_BUS_ADDRESS", m_address.c_str(), 1);
}

SessionBus::~SessionBus() {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace support
