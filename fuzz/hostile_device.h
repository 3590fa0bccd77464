#pragma once

#include <mutex>

#include "platform/secrets.h"
#include "sim/device_bus.h"
#include "support/home.h"

/// A pad or key that answers from a script. Each reply there is a 16-bit length and that many bytes.
class HostileDevice {
public:
    HostileDevice() {
        std::ignore = platform::secrets::key_or_generate("KeyChannelKey", 16);
        std::ignore = platform::secrets::key_or_generate("KeyDeviceAuthKey", 16);
    }

    void will_reply(ByteView replies) {
        const std::scoped_lock lock(m_mutex);
        m_replies = to_bytes(replies);
        m_position = 0;
    }

private:
    /// When the script is used up, every command succeeds with zeros.
    Bytes next_reply(size_t capacity) {
        const std::scoped_lock lock(m_mutex);
        const ByteView left = ByteView(m_replies).subspan(m_position);
        if (left.size() < 2)
            return Bytes(capacity);
        const size_t size = std::min<size_t>(load_le<uint16_t>(left), left.size() - 2);
        m_position += 2 + size;
        return to_bytes(left.subspan(2, size));
    }

    support::IsolatedHome m_home;
    std::mutex m_mutex;
    Bytes m_replies;
    size_t m_position = 0;
    sim::ScsiPort m_port{"hostile",
                         {.vendor = "Kave",
                          .on_data_out = [](ByteView, ByteView) { return true; },
                          .on_data_in = [this](ByteView, size_t capacity) { return next_reply(capacity); }}};
};

/// On the heap, so that a sanitizer sees any write past the size that a caller must provide.
struct Buffer {
    explicit Buffer(uint32_t size) : bytes(size), length(size) {}

    template <typename T>
    operator T*() {
        return reinterpret_cast<T*>(bytes.data());
    }

    Bytes bytes;
    uint32_t length;
};
