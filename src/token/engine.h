#pragma once

#include <string>

/// A token has one cipher and one hash engine, which a sequence from Init to Final uses. The bulk lock keeps other
/// sequences, of any process, out meanwhile; the claim tells a handle whose engine a later call took over.
namespace token::engine {

/// What a digest or a session key keeps of the engine it uses.
struct Holder {
    bool locked = false;
    /// Of the process that took the lock; a forked child's copy holds nothing.
    unsigned lineage = 0;
};

/// Takes the bulk lock for this holder, once; SAR_TIMEOUTERR after 20 s. Any thread may release it, whichever thread
/// took it: a sequence may end on another thread than the one that began it.
void acquire(Holder& holder);
void release(Holder& holder);

/// The bulk lock for one call that changes what the engine holds. Take it before the device lock: whoever holds it
/// may be waiting for that.
class Hold {
public:
    Hold() { acquire(m_holder); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold() { release(m_holder); }

private:
    Holder m_holder;
};

/// The token's engine now serves this handle.
void claim(const std::string& device, const void* handle);
bool owns(const std::string& device, const void* handle);

/// The token keeps one session key that it unwrapped itself: the handle that imported it, or none after another
/// import took its place. A handle of this process is told apart only from others of this process.
void hold_session_key(const std::string& device, const void* handle);
bool holds_session_key(const std::string& device, const void* handle);

}  // namespace token::engine
