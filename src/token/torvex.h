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
uint8_t rightsToToken(uint32_t account);
uint32_t rightsFromToken(uint8_t right);

inline BaseApdu Select(uint16_t id) {
    return BaseApdu(0x00, 0xA4, 0x00, 0x00).setBody16(id);
}
BaseApdu CreateDF(uint16_t id, uint8_t rights, ByteView name16, ByteView messaging_key);
inline BaseApdu Delete(uint16_t selector, uint16_t id) {
    return BaseApdu(0x84, 0xEE, uint8_t(selector >> 8), uint8_t(selector)).setBody16(id);
}
BaseApdu CreateEF(uint16_t id, uint16_t size, uint8_t read, uint8_t write);
BaseApdu CreateCertification(uint16_t id, uint16_t size);
BaseApdu CreateContainer(uint16_t id, std::string_view name);
inline BaseApdu EnumFiles() {
    return BaseApdu(0x80, 0xD9, 0x00, 0x00);
}
inline BaseApdu GetFileNumber() {
    return BaseApdu(0x80, 0x35, 0x00, 0x00, 0x02);
}
inline BaseApdu Read(uint16_t offset, size_t count) {
    return BaseApdu(0x00, 0xB0, uint8_t(offset >> 8), uint8_t(offset), count < 256 ? uint8_t(count) : uint8_t(0));
}
inline BaseApdu Write(uint16_t offset, ByteView data) {
    return BaseApdu(0x00, 0xD6, uint8_t(offset >> 8), uint8_t(offset)).setBody(data);
}
BaseApdu ImportContainerCert(uint16_t offset, uint16_t container, uint8_t kind, ByteView data);
inline BaseApdu DeleteContainer(uint16_t id) {
    return BaseApdu(0x84, 0xEE, 0x02, 0x00).setBody16(id);
}
inline BaseApdu GetContainerInfo(uint8_t cid) {
    return BaseApdu(cid & 0x0F, 0xD7, 0x00, 0x00);
}

BaseApdu AddKey(uint8_t reference, uint8_t rights, uint8_t retry, ByteView key);
inline BaseApdu VerifyPin(ByteView proof) {
    return BaseApdu(0x00, 0x20, 0x00, 0x00).setBody(proof);
}
inline BaseApdu UnblockPin(ByteView proof) {
    return BaseApdu(0x00, 0x2C, 0x01, 0x00).setBody(proof);
}
inline BaseApdu ReloadPin(ByteView proof) {
    return BaseApdu(0x00, 0x2C, 0x00, 0x00).setBody(proof);
}
inline BaseApdu ChangePin(uint8_t reference, ByteView proof) {
    return BaseApdu(0x00, 0x24, 0x00, reference).setBody(proof);
}
inline BaseApdu PinEC(uint8_t reference) {
    return BaseApdu(0x80, 0xFC, 0x04, reference, 0x01);
}

inline BaseApdu Reset() {
    return BaseApdu(0x57, 0x52, 0x53, 0x54);
}
inline BaseApdu GetCardInfo() {
    return BaseApdu(0x80, 0xEA, 0x00, 0x01, 0x04);
}
inline BaseApdu GetCOSInfo(uint8_t block) {
    return BaseApdu(0x00, 0xCA, 0x01, block);
}
inline BaseApdu GenRandom() {
    return BaseApdu(0x00, 0x84, 0x00, 0x00, kChallengeSize);
}
inline BaseApdu ExtAuth(ByteView data) {
    return BaseApdu(0x00, 0x82, 0x00, 0x00).setBody(data);
}
inline BaseApdu ChangeExtAuth(ByteView key) {
    return BaseApdu(0x80, 0xD3, 0x09, 0x00).setBody(key);
}

BaseApdu GenContainerRSA(uint16_t bits, uint8_t cid, uint8_t key_id);
BaseApdu GenContainerSM2(uint8_t cid, uint8_t key_id);
BaseApdu ImportContainerRSAEncryptKeyPair(uint16_t bits, uint8_t cid, uint8_t key_id, ByteView wrapped);
BaseApdu ImportContainerSM2EncryptKeyPair(uint8_t cid, uint8_t key_id, ByteView wrapped);
inline BaseApdu ExportContainerPublicKey(uint8_t cid, uint8_t kind, uint8_t key_id) {
    return BaseApdu(0x80 | cid, 0xE6, kind, key_id);
}
BaseApdu SetEncryptedSessionKey(bool ssf33, uint8_t kind, uint8_t cid, uint8_t key_id, ByteView wrapped);
BaseApdu ContainerRSADecrypt(uint8_t cid, uint8_t key_id, ByteView block);
inline BaseApdu ContainerSM2SignData(uint8_t cid, uint8_t key_id) {
    return BaseApdu(0x00, 0x2A, 0x9E, 0x00).setBody(Bytes{0x42, cid, key_id, 0x11});
}
inline BaseApdu CalcZ(ByteView x, ByteView y, ByteView id) {
    return BaseApdu(0x80, 0xDB, 0x00, 0x00).setBody(concat({x, y, id}));
}
inline BaseApdu HashInit(uint8_t algorithm) {
    return BaseApdu(0x80, 0x2A, 0x90, algorithm);
}
inline BaseApdu HashUpdate(ByteView data) {
    return BaseApdu(0x10, 0x2A, 0x90, 0x80).setBody(data);
}
inline BaseApdu HashFinal() {
    return BaseApdu(0x00, 0x2A, 0x90, 0x80);
}
inline BaseApdu SetHash(ByteView hash) {
    return BaseApdu(0x00, 0x2A, 0x90, 0x81).setBody(hash);
}

/// Bulk ciphers: the key and mode are set up once, then the data follows in as many commands as it takes. The SCSI
/// form carries P2 as its sub-command and the body without this header.
inline BaseApdu SetBigSM1(ByteView setup) {
    return BaseApdu(0x47, 0x4D, 0x4B, 0x01).two_byte_body(setup);
}
inline BaseApdu BigSM1Cipher(ByteView data) {
    return BaseApdu(0x47, 0x4D, 0x4B, 0x02).two_byte_body(data);
}
inline BaseApdu SetBigSSF33(ByteView setup) {
    return BaseApdu(0x47, 0x4D, 0x4B, 0x03).two_byte_body(setup);
}
inline BaseApdu BigSSF33Cipher(ByteView data) {
    return BaseApdu(0x47, 0x4D, 0x4B, 0x04).two_byte_body(data);
}

}  // namespace token::torvex
