#include "seal_properties.h"

#include <stdexcept>

namespace eseal {
namespace {

class Writer {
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

struct EndOfStream : std::runtime_error {
    EndOfStream() : std::runtime_error("end of stream") {}
};

class Reader {
public:
    explicit Reader(ByteView bytes) : m_bytes(bytes) {}

    template <typename T>
    T integer() {
        const ByteView raw = take(sizeof(T));
        std::make_unsigned_t<T> value = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            value =
                static_cast<std::make_unsigned_t<T>>(value | (static_cast<std::make_unsigned_t<T>>(raw[i]) << (8 * i)));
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

}  // namespace

Bytes SealPropertySet::stream() const {
    Writer w;
    w.string(signatureData);
    w.string(picHash);
    w.integer(headerLength);
    w.string(headerLength == 0 ? std::string() : sHeader);
    w.string(m_sDocProtectedPass);
    w.string(m_sNote);
    w.integer(m_bSignBookmark);
    w.integer(m_signType);
    w.integer(m_bSignFontSize);
    w.integer(m_bSignFontColor);
    w.integer(m_bSignPicInfo);
    w.integer(m_bSignTextBox);
    w.string(m_sSystemInfo);
    w.string(m_sBookmarkName);
    w.integer(m_iDisHeight);
    w.integer(m_iDisWidth);
    w.integer(m_iDisPercent);
    w.integer(m_iVersion);
    w.integer(m_iMaxPrintCount);
    w.integer(m_bPrintESeal);
    w.integer(m_ulViewState);
    return w.take();
}

SealPropertySet SealPropertySet::from_stream(ByteView stream, SealPropertySet defaults) {
    SealPropertySet p = std::move(defaults);
    Reader r(stream);
    try {
        p.signatureData = r.string();
        const std::string hash = r.string();
        p.picHash.assign(hash.begin(), hash.end());
        p.headerLength = r.integer<int32_t>();
        p.sHeader = r.string();
        p.m_sDocProtectedPass = r.string();
        p.m_sNote = r.string();
        p.m_bSignBookmark = r.integer<int32_t>();
        p.m_signType = r.integer<int32_t>();
        p.m_bSignFontSize = r.integer<int32_t>();
        p.m_bSignFontColor = r.integer<int32_t>();
        p.m_bSignPicInfo = r.integer<int32_t>();
        p.m_bSignTextBox = r.integer<int32_t>();
        p.m_sSystemInfo = r.string();
        p.m_sBookmarkName = r.string();
        p.m_iDisHeight = r.integer<int16_t>();
        p.m_iDisWidth = r.integer<int16_t>();
        p.m_iDisPercent = r.integer<int16_t>();
        p.m_iVersion = r.integer<int16_t>();
        p.m_iMaxPrintCount = r.integer<int16_t>();
        p.m_bPrintESeal = r.integer<int32_t>();
        p.m_ulViewState = r.integer<uint32_t>();
    } catch (const EndOfStream&) {
        // An earlier release wrote fewer fields.
    }
    return p;
}

}  // namespace eseal
