#pragma once

#include "platform/bytes.h"
#include "skf_types.h"

namespace sim::key {

/// Ends a command. The status is the low half of a GM/T 0016 code.
struct Refusal {
    uint16_t status;
};

inline void demand(bool condition, uint32_t code) {
    if (!condition)
        throw Refusal{static_cast<uint16_t>(code)};
}

template <typename T>
T demanded(std::optional<T> value, uint32_t code) {
    demand(value.has_value(), code);
    return std::move(*value);
}

/// Takes little-endian fields off the front of some bytes.
class Fields {
public:
    explicit Fields(ByteView bytes) : m_left(bytes) {}

    Bytes take(size_t count) {
        demand(count <= m_left.size(), SAR_INDATALENERR);
        return to_bytes(std::exchange(m_left, m_left.subspan(count)).first(count));
    }
    Bytes rest() { return take(left()); }
    size_t left() const { return m_left.size(); }

    uint8_t u8() { return take(1)[0]; }
    uint16_t u16() { return load_le<uint16_t>(take(2)); }
    uint32_t u32() { return load_le<uint32_t>(take(4)); }
    Bytes counted16() { return take(u16()); }
    Bytes counted32() { return take(u32()); }
    /// A fixed field, up to its first zero.
    std::string text(size_t width) { return to_text(take(width)).c_str(); }

private:
    ByteView m_left;
};

template <std::unsigned_integral T>
Bytes little(size_t number) {
    Bytes bytes;
    append_le<T>(bytes, static_cast<T>(number));
    return bytes;
}

inline Bytes counted32(ByteView bytes) {
    return concat({little<uint32_t>(bytes.size()), bytes});
}

inline Bytes zero_filled(ByteView bytes, size_t width) {
    Bytes field = to_bytes(bytes);
    field.resize(width);
    return field;
}

}  // namespace sim::key
