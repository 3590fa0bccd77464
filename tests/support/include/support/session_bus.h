#pragma once

#include "support/programs.h"

namespace support {

/// A session bus of the test's own. It starts services only from the files in `services`, none by default, and never
/// from those installed on the machine, which would answer in the test's place. While it lives,
/// DBUS_SESSION_BUS_ADDRESS names it.
class SessionBus {
public:
    explicit SessionBus(const platform::Path& services = {});
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;
    ~SessionBus();

private:
    Child m_daemon;
};

}  // namespace support
