// The stored image: fields with a two-byte tag-free length, in a fixed order. Only this simulator reads it.

#include <stdexcept>

#include "card.h"

namespace sim::token {
namespace {

class Writer {
public:
    void bytes(ByteView value) {
        append_be<uint32_t>(m_out, static_cast<uint32_t>(value.size()));
        append(m_out, value);
    }
    void number(uint32_t value) { append_be<uint32_t>(m_out, value); }
    Bytes take() { return std::move(m_out); }

private:
    Bytes m_out;
};

class Reader {
public:
    explicit Reader(ByteView in) : m_in(in) {}
    uint32_t number() {
        if (m_in.size() < 4)
            throw std::out_of_range("image");
        const auto value = load_be<uint32_t>(m_in);
        m_in = m_in.subspan(4);
        return value;
    }
    Bytes bytes() {
        const size_t size = number();
        if (m_in.size() < size)
            throw std::out_of_range("image");
        Bytes value = to_bytes(m_in.first(size));
        m_in = m_in.subspan(size);
        return value;
    }
    bool done() const { return m_in.empty(); }

private:
    ByteView m_in;
};

void write_ef(Writer& w, const Ef& ef) {
    w.number(uint32_t{ef.type} << 24 | uint32_t{ef.read} << 16 | uint32_t{ef.write} << 8 | ef.kind);
    w.number(ef.owner);
    w.bytes(ef.data);
}

Ef read_ef(Reader& r) {
    Ef ef;
    const uint32_t flags = r.number();
    ef.type = uint8_t(flags >> 24), ef.read = uint8_t(flags >> 16), ef.write = uint8_t(flags >> 8),
    ef.kind = uint8_t(flags);
    ef.owner = static_cast<uint16_t>(r.number());
    ef.data = r.bytes();
    return ef;
}

void write_pair(Writer& w, const KeyPair& pair) {
    w.number(uint32_t{pair.id} << 8 | pair.kind);
    w.bytes(pair.rsa_der);
    w.bytes(pair.sm2_d);
}

KeyPair read_pair(Reader& r) {
    KeyPair pair;
    const uint32_t flags = r.number();
    pair.id = uint8_t(flags >> 8), pair.kind = uint8_t(flags);
    pair.rsa_der = r.bytes();
    pair.sm2_d = r.bytes();
    return pair;
}

}  // namespace

Bytes Image::serialise() const {
    Writer w;
    w.bytes(mac_key);
    w.bytes(device_key);
    w.bytes(serial);
    w.number(capacity);
    write_ef(w, device_info);
    w.number(static_cast<uint32_t>(dfs.size()));
    for (const auto& [id, df] : dfs) {
        w.number(id);
        w.bytes(df.name);
        w.number(df.create_right);
        w.bytes(df.mac_key);
        w.number(static_cast<uint32_t>(df.files.size()));
        for (const auto& [file_id, ef] : df.files) {
            w.number(file_id);
            write_ef(w, ef);
        }
        w.number(static_cast<uint32_t>(df.pins.size()));
        for (const auto& [reference, pin] : df.pins) {
            w.number(uint32_t{reference} << 16 | uint32_t{pin.max} << 8 | pin.remaining);
            w.bytes(pin.form);
        }
        w.number(static_cast<uint32_t>(df.containers.size()));
        for (const auto& [container_id, container] : df.containers) {
            w.number(container_id);
            w.bytes(container.name);
            write_pair(w, container.sign);
            write_pair(w, container.exchange);
        }
    }
    return w.take();
}

std::optional<Image> Image::parse(ByteView bytes) {
    try {
        Reader r(bytes);
        Image image;
        image.mac_key = r.bytes();
        image.device_key = r.bytes();
        image.serial = r.bytes();
        image.capacity = static_cast<uint8_t>(r.number());
        image.device_info = read_ef(r);
        for (uint32_t n = r.number(); n > 0; --n) {
            Df& df = image.dfs[static_cast<uint16_t>(r.number())];
            df.name = r.bytes();
            df.create_right = static_cast<uint8_t>(r.number());
            df.mac_key = r.bytes();
            for (uint32_t files = r.number(); files > 0; --files) {
                const auto id = static_cast<uint16_t>(r.number());
                df.files[id] = read_ef(r);
            }
            for (uint32_t pins = r.number(); pins > 0; --pins) {
                const uint32_t flags = r.number();
                df.pins[uint8_t(flags >> 16)] = Pin{r.bytes(), uint8_t(flags >> 8), uint8_t(flags)};
            }
            for (uint32_t containers = r.number(); containers > 0; --containers) {
                Container& container = df.containers[static_cast<uint16_t>(r.number())];
                container.name = to_text(r.bytes());
                container.sign = read_pair(r);
                container.exchange = read_pair(r);
            }
        }
        if (!r.done())
            return std::nullopt;
        return image;
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
}

}  // namespace sim::token
