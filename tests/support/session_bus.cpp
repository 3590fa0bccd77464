/*
 * Runs a dbus-daemon for the test and names it in DBUS_SESSION_BUS_ADDRESS while the object lives.
 * The configuration is written while the arguments are being built, so it is there before the
 * daemon starts.
 */
#include "support/session_bus.h"

#include <stdexcept>

#include "platform/file.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "support/home.h"

namespace support {
namespace {

// This is a format: the first %s takes the socket folder and the second the services folder. Any
// other percent sign would have to be doubled.
constexpr char kConfig[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%s</listen>
  <auth>EXTERNAL</auth>
  <servicedir>%s</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

std::vector<std::string> daemon_arguments(const platform::Path& services) {
    const platform::Path folder = platform::make_private_folder(home() / "session bus");
    const platform::Path listed = services.empty() ? platform::make_private_folder(folder / "services") : services;
    const platform::Path config = folder / "bus.conf";
    const std::string text =
        platform::formatted(kConfig, platform::percent_encode(folder.string()).c_str(), listed.c_str());
    if (!platform::replace_file(config, to_bytes(text)))
        throw std::runtime_error("cannot write " + config.string());
    return {"dbus-daemon", "--nofork", "--print-address=1", "--config-file=" + config.string()};
}

}  // namespace

SessionBus::SessionBus(const platform::Path& services) : m_daemon(daemon_arguments(services)) {
    // The daemon prints its address as a bare line, hence no prefix. The 1 replaces an inherited
    // address.
    setenv("DBUS_SESSION_BUS_ADDRESS", m_daemon.wait_for_line("").c_str(), 1);
}

SessionBus::~SessionBus() {
    // The variable goes before the daemon member is destroyed. An earlier value is not restored.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace support
