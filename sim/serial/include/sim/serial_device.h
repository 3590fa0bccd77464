#pragma once

#include <memory>
#include <string>

#include "platform/bytes.h"

namespace sim {

/// A device on serial port COM`number`, at the far end of a pseudo-terminal that appears among the simulated devices.
/// It answers each line "PING" with "PONG", one byte at a time, unless it has been told to keep quiet.
class SerialDevice {
public:
    explicit SerialDevice(int number);
    ~SerialDevice();

    void keep_quiet(bool quiet);
    /// Closes its end of the line, as an adapter that is unplugged does. The host's end stays, hung up.
    void hang_up();
    /// Answers the next "PING" by hanging up.
    void hang_up_when_asked();
    /// Everything it has received so far.
    Bytes received() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace sim
