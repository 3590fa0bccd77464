/*
 * Turns a Store into one run of bytes and back. Saver and Loader walk the same members functions,
 * which call the visitor back with each field, so both directions keep one order. Numbers are
 * little-endian, byte strings carry a count in front, and a map is its size followed by names and
 * values. Nothing in the bytes names a field, so adding, removing or moving a member changes the
 * format of states already saved.
 */
#include "store.h"

namespace sim::key {
namespace {

// Each record names its members once, for writing and for reading.

void members(Pin& pin, auto& visit) {
    visit(pin.key, pin.max_tries, pin.tries_left, pin.is_default);
}

void members(File& file, auto& visit) {
    visit(file.content, file.read_rights, file.write_rights);
}

void members(KeySlot& slot, auto& visit) {
    visit(slot.private_key, slot.certificate);
}

void members(Container& container, auto& visit) {
    visit(container.id, container.type, container.signing, container.exchange);
}

void members(Application& app, auto& visit) {
    visit(app.id, app.so_pin, app.user_pin, app.create_file_rights, app.files, app.containers);
}

void members(Store& store, auto& visit) {
    visit(store.label, store.serial, store.auth_key, store.cd_area, store.last_id, store.applications);
}

struct Saver {
    Bytes out;

    // A fold over the comma operator runs from left to right, which keeps the fields in the order
    // that members lists them.
    void operator()(auto&... values) { (save(values), ...); }
    // Overload resolution picks this only for records; numbers, bytes and maps have closer matches
    // below.
    void save(auto& record) { members(record, *this); }
    void save(uint32_t& number) { append_le<uint32_t>(out, number); }
    void save(Bytes& bytes) { append(out, counted32(bytes)); }
    template <typename T>
    void save(std::map<std::string, T>& named) {
        append(out, little<uint32_t>(named.size()));
        for (auto& [name, value] : named) {
            append(out, counted32(name));
            save(value);
        }
    }
};

struct Loader {
    Fields in;

    void operator()(auto&... values) { (load(values), ...); }
    void load(auto& record) { members(record, *this); }
    void load(uint32_t& number) { number = in.u32(); }
    void load(Bytes& bytes) { bytes = in.counted32(); }
    template <typename T>
    void load(std::map<std::string, T>& named) {
        // A repeated name loads into the same entry again, and a count too large for the bytes is
        // stopped when the fields run out.
        for (uint32_t count = in.u32(); count > 0; --count)
            load(named[to_text(in.counted32())]);
    }
};

}  // namespace

// Takes a copy because the visitors, shared with loading, need references that can be written to.
Bytes serialise(Store store) {
    Saver saver;
    saver(store);
    return saver.out;
}

Store deserialise(ByteView bytes) {
    Store store;
    Loader{Fields(bytes)}(store);
    return store;
}

}  // namespace sim::key
