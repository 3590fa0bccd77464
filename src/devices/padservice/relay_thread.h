#pragma once

#include <thread>

#include "relay_desk.h"

namespace padservice {

/// Makes the relay folder if need be. False when it is not fit for use: the right to write there is the right to use
/// the relay, so it must belong to root or to us, and not be open to everybody.
bool prepare_relay_folder();

/// Answers the pipes that appear in the relay folder, for as long as it lives. A request that has been read is
/// answered before the thread ends.
class RelayThread {
public:
    explicit RelayThread(RelayDesk& desk);
    ~RelayThread();

private:
    void run();
    void serve(const platform::Path& pipe_file);

    RelayDesk& m_desk;
    platform::Waker m_stop;
    std::thread m_thread;
};

}  // namespace padservice
