#pragma once

#include <thread>

#include "relay_desk.h"

namespace padservice {

/// Makes the relay folder if need be. False when it is not fit for use: the right to write there is the right to use
/// the relay, so it must belong to root or to us, and not be open to everybody.
bool prepare_relay_folder();

/// Answers the pipes that appear in the relay folder, for as long as it lives. It waits for the requests of all its
/// clients at once, so a client that is slow to speak, or never speaks, holds up nobody but itself. A request that has
/// been read is answered before the thread ends.
class RelayThread {
public:
    explicit RelayThread(RelayDesk& desk);
    ~RelayThread();

private:
    void run();

    RelayDesk& m_desk;
    platform::Waker m_stop;
    std::thread m_thread;
};

}  // namespace padservice
