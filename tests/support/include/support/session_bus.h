#pragma once

#include <optional>

#include "support/programs.h"

namespace support {

/// A session bus of the test's own, made the process's session bus for as long as this lives. It starts services only
/// from `services`, when one is given: never from the machine's own folders, where an installed copy of the suite
/// would answer in place of the build's.
class SessionBus {
public:
    explicit SessionBus(std::optional<platform::Path> services = std::nullopt);
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    const std::string& address() const { return m_address; }

private:
    std::optional<Child> m_daemon;
    std::string m_address;
};

}  // namespace support
