#pragma once

#include "apdu.h"

/// The token's command set, one function a command, each giving the command complete (docs/token-wire.md).
/// Those that make or delete objects still need their MAC: send them with send_with_mac.
namespace token::torvex {

constexpr uint16_t kMasterFile = 0x3F00;
constexpr uint8_t kUserPinReference = 0x0B;
constexpr uint8_t kAdminPinReference = 0x04;
constexpr uint8_t kHashSm3 = 0x42;
constexpr uint8_t kHashSha1 = 0x12;

/// GM/T 0016 account values to the token's rights bytes and back.
uint8_t rights_to_token(uint32_t account);
uint32_t rights_from_token(uint8_t right);

inline Apdu select(uint16_t id) {
    return Apdu(0x00, 0xA4, 0x00, 0x00).body16(id);
}
Apdu create_df(uint16_t id, uint8_t rights, ByteView name16, ByteView messaging_key);
inline Apdu remove(uint16_t selector, uint16_t id) {
    return Apdu(0x84, 0xEE, uint8_t(selector >> 8), uint8_t(selector)).body16(id);
}
Apdu create_ef(uint16_t id, uint16_t size, uint8_t read, uint8_t write);
Apdu create_certificate(uint16_t id, uint16_t size);
Apdu create_container(uint16_t id, std::string_view name);
inline Apdu enum_files() {
    return Apdu(0x80, 0xD9, 0x00, 0x00);
}
inline Apdu file_number() {
    return Apdu(0x80, 0x35, 0x00, 0x00, 0x02);
}
inline Apdu read(uint16_t offset, size_t count) {
    return Apdu(0x00, 0xB0, uint8_t(offset >> 8), uint8_t(offset), count < 256 ? uint8_t(count) : uint8_t(0));
}
inline Apdu write(uint16_t offset, ByteView data) {
    return Apdu(0x00, 0xD6, uint8_t(offset >> 8), uint8_t(offset)).body(data);
}
Apdu write_certificate(uint16_t offset, uint16_t container, uint8_t kind, ByteView data);
inline Apdu container_info(uint8_t cid) {
    return Apdu(cid & 0x0F, 0xD7, 0x00, 0x00);
}

Apdu add_key(uint8_t reference, uint8_t rights, uint8_t retry, ByteView key);
inline Apdu verify_pin(ByteView proof) {
    return Apdu(0x00, 0x20, 0x00, 0x00).body(proof);
}
inline Apdu unblock_pin(ByteView proof) {
    return Apdu(0x00, 0x2C, 0x01, 0x00).body(proof);
}
inline Apdu reload_pin(ByteView proof) {
    return Apdu(0x00, 0x2C, 0x00, 0x00).body(proof);
}
inline Apdu change_pin(uint8_t reference, ByteView proof) {
    return Apdu(0x00, 0x24, 0x00, reference).body(proof);
}
inline Apdu pin_counter(uint8_t reference) {
    return Apdu(0x80, 0xFC, 0x04, reference, 0x01);
}

inline Apdu reset() {
    return Apdu(0x57, 0x52, 0x53, 0x54);
}
inline Apdu card_info() {
    return Apdu(0x80, 0xEA, 0x00, 0x01, 0x04);
}
inline Apdu cos_info(uint8_t block) {
    return Apdu(0x00, 0xCA, 0x01, block);
}
inline Apdu external_auth(ByteView data) {
    return Apdu(0x00, 0x82, 0x00, 0x00).body(data);
}
inline Apdu change_external_auth(ByteView key) {
    return Apdu(0x80, 0xD3, 0x09, 0x00).body(key);
}

Apdu generate_rsa(uint16_t bits, uint8_t cid, uint8_t key_id);
Apdu generate_sm2(uint8_t cid, uint8_t key_id);
Apdu import_rsa_pair(uint16_t bits, uint8_t cid, uint8_t key_id, ByteView wrapped);
Apdu import_sm2_pair(uint8_t cid, uint8_t key_id, ByteView wrapped);
inline Apdu export_public_key(uint8_t cid, uint8_t kind, uint8_t key_id) {
    return Apdu(0x80 | cid, 0xE6, kind, key_id);
}
Apdu set_session_key(bool ssf33, uint8_t kind, uint8_t cid, uint8_t key_id, ByteView wrapped);
Apdu rsa_private(uint8_t cid, uint8_t key_id, ByteView block);
inline Apdu sm2_sign(uint8_t cid, uint8_t key_id) {
    return Apdu(0x00, 0x2A, 0x9E, 0x00).body(Bytes{0x42, cid, key_id, 0x11});
}
inline Apdu identity_digest(ByteView x, ByteView y, ByteView id) {
    return Apdu(0x80, 0xDB, 0x00, 0x00).body(concat({x, y, id}));
}
inline Apdu hash_init(uint8_t algorithm) {
    return Apdu(0x80, 0x2A, 0x90, algorithm);
}
inline Apdu hash_update(ByteView data) {
    return Apdu(0x10, 0x2A, 0x90, 0x80).body(data);
}
inline Apdu hash_final() {
    return Apdu(0x00, 0x2A, 0x90, 0x80);
}
inline Apdu set_hash(ByteView hash) {
    return Apdu(0x00, 0x2A, 0x90, 0x81).body(hash);
}

/// Bulk ciphers. `sub` is 01 SM1 set-up, 02 SM1 data, 03 SSF33 set-up, 04 SSF33 data.
inline Apdu bulk(uint8_t sub, ByteView body) {
    return Apdu(0x47, 0x4D, 0x4B, sub).two_byte_body(body);
}

}  // namespace token::torvex
