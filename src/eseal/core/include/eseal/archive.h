#pragma once

#include <stdexcept>
#include <string>
#include <type_traits>

#include "platform/bytes.h"

namespace eseal {

/// The stream form in which the seal controls keep their properties: strings with a length prefix (one byte below
/// 255; else 0xFF and 16 bits below 0xFFFE; else 0xFF, 0xFFFF and 32 bits) and no terminator, integers little-endian.
class ArchiveWriter {
public:
    void string(ByteView text) {
        if (text.size() < 0xFF) {
            integer<uint8_t>(static_cast<uint8_t>(text.size()));
        } else if (text.size() < 0xFFFE) {
            integer<uint8_t>(0xFF);
            integer<uint16_t>(static_cast<uint16_t>(text.size()));
        } else {
            integer<uint8_t>(0xFF);
            integer<uint16_t>(0xFFFF);
            integer<uint32_t>(static_cast<uint32_t>(text.size()));
        }
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    }

    template <typename T>
    void integer(T value) {
        const auto raw = static_cast<std::make_unsigned_t<T>>(value);
        for (size_t i = 0; i < sizeof(T); ++i)
            m_bytes.push_back(static_cast<uint8_t>(raw >> (8 * i)));
    }

    Bytes take() { return std::move(m_bytes); }

private:
    Bytes m_bytes;
};

/// Reads what ArchiveWriter writes. A field that the stream does not hold whole throws EndOfStream, so that a shorter
/// stream of an earlier release keeps the defaults of the fields it lacks.
class ArchiveReader {
public:
    struct EndOfStream : std::runtime_error {
        EndOfStream() : std::runtime_error("end of stream") {}
    };

    explicit ArchiveReader(ByteView bytes) : m_bytes(bytes) {}

    template <typename T>
    T integer() {
        using U = std::make_unsigned_t<T>;
        const ByteView raw = take(sizeof(T));
        U value = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            value = static_cast<U>(value | (static_cast<U>(raw[i]) << (8 * i)));
        return static_cast<T>(value);
    }

    std::string string() {
        size_t length = integer<uint8_t>();
        if (length == 0xFF) {
            length = integer<uint16_t>();
            if (length == 0xFFFF)
                length = integer<uint32_t>();
        }
        return to_text(take(length));
    }

private:
    ByteView take(size_t count) {
        if (count > m_bytes.size() - m_position)
            throw EndOfStream();
        const ByteView part = m_bytes.subspan(m_position, count);
        m_position += count;
        return part;
    }

    ByteView m_bytes;
    size_t m_position = 0;
};

}  // namespace eseal
