#include "torvex.h"

#include "skf_types.h"

namespace token::torvex {
namespace {

constexpr size_t kContainerBodySize = 83;
constexpr size_t kContainerNameOffset = 19;

Bytes id_and(uint16_t id, std::initializer_list<uint8_t> rest) {
    Bytes body;
    append_be<uint16_t>(body, id);
    body.insert(body.end(), rest);
    return body;
}

}  // namespace

uint8_t rightsToToken(uint32_t account) {
    switch (account) {
        case SECURE_NEVER_ACCOUNT: return 0x3A;
        case SECURE_ADM_ACCOUNT: return 0x12;
        case SECURE_USER_ACCOUNT: return 0x31;
        case SECURE_ANYONE_ACCOUNT: return 0x10;
        default: return 0xFF;
    }
}

uint32_t rightsFromToken(uint8_t right) {
    switch (right & 0x0F) {
        case 0x1: return SECURE_USER_ACCOUNT;
        case 0x2: return SECURE_ADM_ACCOUNT;
        case 0xA: return SECURE_NEVER_ACCOUNT;
        default: return SECURE_ANYONE_ACCOUNT;
    }
}

BaseApdu CreateDF(uint16_t id, uint8_t rights, ByteView name16, ByteView messaging_key) {
    Bytes body = id_and(id, {0x20, 0x10, 0x01, 0x90, rights, 0x10, 0x10});
    body.reserve(body.size() + name16.size() + messaging_key.size());
    append(body, name16);
    append(body, messaging_key);
    BaseApdu command = BaseApdu(0x84, 0xE0, 0x01, 0x00).setBody(body);
    wipe(body.data(), body.size());
    return command;
}

BaseApdu CreateEF(uint16_t id, uint16_t size, uint8_t read, uint8_t write) {
    Bytes body;
    append_be<uint16_t>(body, id);
    append_be<uint16_t>(body, size);
    body.insert(body.end(), {0x00, 0x00, 0x00, read, write});
    body.insert(body.end(), 8, 0x10);
    body.insert(body.end(), {0x00, 0x00});
    return BaseApdu(0x84, 0xE0, 0x02, 0x00).setBody(body);
}

BaseApdu CreateCertification(uint16_t id, uint16_t size) {
    Bytes body;
    append_be<uint16_t>(body, id);
    append_be<uint16_t>(body, size);
    body.insert(body.end(), {0x08, 0x00, 0x00});
    body.insert(body.end(), 10, 0x10);
    body.insert(body.end(), {0x00, 0x00});
    return BaseApdu(0x84, 0xE0, 0x02, 0x00).setBody(body);
}

BaseApdu CreateContainer(uint16_t id, std::string_view name) {
    Bytes body = id_and(id, {0x00, 0x00, 0x10, 0x00, static_cast<uint8_t>(id), 0x10, 0x31});
    body.insert(body.end(), 10, 0x10);
    body.resize(kContainerBodySize, 0);
    std::ranges::copy(name.substr(0, kContainerBodySize - kContainerNameOffset), body.begin() + kContainerNameOffset);
    return BaseApdu(0x84, 0xE0, 0x02, 0x00).setBody(body);
}

BaseApdu ImportContainerCert(uint16_t offset, uint16_t container, uint8_t kind, ByteView data) {
    Bytes body;
    append_be<uint16_t>(body, container);
    body.push_back(kind);
    append(body, data);
    return BaseApdu(0x00, 0xD6, uint8_t(offset >> 8), uint8_t(offset)).setBody(body);
}

BaseApdu AddKey(uint8_t reference, uint8_t rights, uint8_t retry, ByteView key) {
    Bytes body;
    body.reserve(9 + key.size());
    append_be<uint16_t>(body, static_cast<uint16_t>(key.size()));
    body.insert(body.end(), {reference, 0x10, rights, rights, 0x00, retry, 0x00});
    append(body, key);
    BaseApdu command = BaseApdu(0x84, 0xF0, 0x00, 0x00).setBody(body);
    wipe(body.data(), body.size());
    return command;
}

BaseApdu GenContainerRSA(uint16_t bits, uint8_t cid, uint8_t key_id) {
    Bytes body;
    append_be<uint16_t>(body, bits);
    body.insert(body.end(), {cid, key_id, 0x29, 0x10, 0x00, 0x31, 0x31, 0x00, 0x31});
    return BaseApdu(0x80, 0xE2, 0x00, 0x00).setBody(body);
}

BaseApdu GenContainerSM2(uint8_t cid, uint8_t key_id) {
    return BaseApdu(0x80, 0xE2, 0x00, 0x00)
        .setBody(Bytes{0x01, 0x00, cid, key_id, 0x19, 0x10, 0x00, 0x31, 0x31, 0x00, 0x31});
}

BaseApdu ImportContainerRSAEncryptKeyPair(uint16_t bits, uint8_t cid, uint8_t key_id, ByteView wrapped) {
    Bytes body;
    append_be<uint16_t>(body, bits);
    body.insert(body.end(), {cid, key_id, 0x2A, 0x10, 0x00, 0x31, 0x31, 0x00, 0x11});
    append(body, wrapped);
    return BaseApdu(0x80, 0xD5, 0x00, 0x00).body_or_extended(body, 255);
}

BaseApdu ImportContainerSM2EncryptKeyPair(uint8_t cid, uint8_t key_id, ByteView wrapped) {
    Bytes body{0x01, 0x00, cid, key_id, 0x1A, 0x10, 0x00, 0x31, 0x31, 0x00, 0x31};
    append(body, wrapped);
    return BaseApdu(0x80, 0xD4, 0x00, 0x00).setBody(body);
}

BaseApdu SetEncryptedSessionKey(bool ssf33, uint8_t kind, uint8_t cid, uint8_t key_id, ByteView wrapped) {
    const Bytes body = concat({Bytes{cid, key_id}, wrapped});
    return BaseApdu(ssf33 ? 0x80 : 0x00, 0xD0, 0x00, kind).body_or_extended(body, 255);
}

BaseApdu ContainerRSADecrypt(uint8_t cid, uint8_t key_id, ByteView block) {
    return BaseApdu(0x00, 0x2A, 0x80, 0x86).setBody(concat({Bytes{0x82, cid, key_id, 0x21}, block}));
}

}  // namespace token::torvex
