#pragma once

#include "crypto/digest.h"
#include "crypto/openssl.h"
#include "store.h"

namespace sim::key {

/// What is fixed when a device is made.
struct Model {
    bool is_pad = false;
    Bytes firmware{0x01, 0x32};
    Bytes initial_channel_key;
    Bytes default_auth_key;
};

struct SessionKey {
    enum class Use { kIdle, kEncrypting, kDecrypting, kMac };

    Bytes value;
    Use use = Use::kIdle;
    Bytes chain;  ///< the last cipher block; empty in ECB mode
};

struct Agreement {
    Bytes temporary_key;
    Bytes own_id;
};

/// What a device forgets when it is unplugged.
struct Session {
    Bytes challenge;  ///< the last eight random bytes; good for one proof or MAC
    bool authenticated = false;
    std::map<uint32_t, uint32_t> rights;  ///< by application id
    uint16_t last_id = 0;
    std::map<uint16_t, SessionKey> keys;
    std::map<uint32_t, Agreement> agreements;
    std::optional<crypto::Digest> digest;
    bool signing = false;
};

/// A command, whose data are read as fields.
struct Request : Fields {
    Request(ByteView header_bytes, ByteView data_bytes)
        : Fields(data_bytes), header(header_bytes), data(data_bytes), p1(header[2]), p2(header[3]) {}

    uint16_t le() const { return load_le<uint16_t>(header.subspan(6)); }
    uint16_t p1_p2() const { return load_be<uint16_t>(header.subspan(2)); }

    ByteView header;
    ByteView data;
    uint8_t p1;
    uint8_t p2;
};

/// The chip inside a pad or a key.
struct Card {
    Model model;
    Store store;
    Session session;
    /// Given in place of every random challenge, when it is set.
    Bytes fixed_challenge;

    /// The status, and the data of the reply.
    Bytes execute(ByteView header, ByteView data);

    Application& application(uint16_t id);
    /// The container that the next two fields name.
    Container& container(Request& request);
    /// The same, for what only a user who has logged in may do.
    Container& users_container(Request& request);
    void demand_rights(const Application& app, uint32_t allowed);

    /// Whether `proof` is the challenge, enciphered under the key.
    bool is_proof(ByteView proof, ByteView key);
    /// Checks the MAC of a secured command and gives its data, with the block behind the first two bytes deciphered.
    Bytes unwrap(const Request& request, ByteView key);

    /// Gives the new key's id as a field.
    Bytes add_session_key(Bytes value);
};

using Handler = Bytes (*)(Card&, Request&);
/// By class and instruction: 0x8050.
using Handlers = std::map<uint16_t, Handler>;

Handlers device_commands();
Handlers application_commands();
Handlers file_commands();
Handlers container_commands();
Handlers rsa_commands();
Handlers sm2_commands();
Handlers key_exchange_commands();
Handlers symmetric_commands();
Handlers pad_commands();

// What several families of commands need.

constexpr size_t kBlock = 16;

Pin new_pin(std::string_view text, uint32_t tries);
Bytes sm4_decipher(ByteView key, ByteView blocks);
const Bytes& private_key_in(Container& container, ContainerType type, bool for_signing);
/// Bit length, e and N.
Bytes rsa_public_fields(ByteView private_key);
Bytes rsa_unwrap(Container& container, bool for_signing, ByteView wrapped);
/// Reads a bit length, x and y.
Bytes sm2_point(Fields& fields);
Bytes sm2_point_of(ByteView private_key);
Bytes new_sm2_key();
Bytes sm2_sign(ByteView private_key, ByteView digest);
/// `blob` is an ECCCIPHERBLOB.
Bytes sm2_unwrap(Container& container, ByteView blob);

/// Makes a pad as it is delivered: with its application and its own key.
void personalise_pad(Store& store, std::string_view so_pin, std::string_view user_pin);
/// x and y; empty when the pad has no key of its own.
Bytes pad_device_key(Store& store);

/// Each name with a zero behind it, and one more at the end.
Bytes name_list(const auto& named) {
    Bytes list;
    for (const auto& entry : named)
        append(list, zero_filled(entry.first, entry.first.size() + 1));
    list.push_back(0);
    return list;
}

}  // namespace sim::key
