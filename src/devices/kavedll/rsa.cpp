#include <cstring>

#include "frame.h"

using namespace otg;

namespace {

constexpr size_t kExponentSize = MAX_RSA_EXPONENT_LEN;
constexpr size_t kLengthSize = sizeof(uint32_t);
constexpr uint8_t kSigningKey = 1;
constexpr size_t kMaxOperationResult = 256;

size_t modulus_size(uint32_t bits) {
    require(bits > 0 && bits % 16 == 0 && bits / 8 <= MAX_RSA_MODULUS_LEN);
    return bits / 8;
}

/// Calls `visit(field, size)` for each number of a private key, in the order in which they travel.
template <typename Blob, typename Visit>
void for_each_number(Blob& key, Visit visit) {
    const size_t size = modulus_size(key.BitLen);
    visit(key.Modulus, size);
    visit(key.PublicExponent, kExponentSize);
    visit(key.PrivateExponent, size);
    for (auto* half : {&key.Prime1, &key.Prime2, &key.Prime1Exponent, &key.Prime2Exponent, &key.Coefficient})
        visit(*half, size / 2);
}

Command with_key(Command command, const RSAPUBLICKEYBLOB& key) {
    return command.u32(key.BitLen).bytes(number_in(key.Modulus, modulus_size(key.BitLen))).bytes(key.PublicExponent);
}

Command with_key(Command command, const RSAPRIVATEKEYBLOB& key) {
    command.u32(key.BitLen);
    for_each_number(key, [&](std::span<const uint8_t> field, size_t size) { command.bytes(number_in(field, size)); });
    return command;
}

Reply generate_external_key(DEVHANDLE device, uint32_t bits) {
    return send_to_device(device, Command(Ins::kGenerateExternalRsaKey).u16(bits).expect(sizeof(RSAPRIVATEKEYBLOB)));
}

RSAPUBLICKEYBLOB generate_key_pair(HCONTAINER handle, uint32_t bits, uint8_t p1) {
    const size_t size = modulus_size(bits);
    const auto container = object_of(handle, Kind::kContainer);
    Reply reply =
        container->send(container->ids.command(Ins::kGenerateRsaKey, p1).u16(bits).expect(size + kExponentSize));
    RSAPUBLICKEYBLOB key{SGD_RSA, bits};
    put_number(key.Modulus, reply.take(size));
    put_number(key.PublicExponent, reply.take(kExponentSize));
    return key;
}

/// The size in bytes of the container's signing key, as the token gives it now: another handle or process may have
/// replaced the key.
size_t signing_key_size(const Object& container) {
    Reply reply =
        container.send(container.ids.command(Ins::kExportPublicKey, kSigningKey).expect(sizeof(RSAPUBLICKEYBLOB)));
    const uint32_t bits = reply.u16();
    require_stated(is_rsa_key_size(bits));
    return bits / 8;
}

template <typename Blob>
void external_operation(DEVHANDLE device, Ins instruction, const Blob& key, ByteView data, Output out) {
    const size_t size = modulus_size(key.BitLen);
    if (!out.has_room_for(size))
        return;
    Reply reply = send_to_device(device, with_key(Command(instruction), key).len4(data).expect(kLengthSize + size));
    require_stated(reply.u32() == size);
    out.put(reply.take(size));
}

}  // namespace

uint32_t SKF_GenExtRSAKey(DEVHANDLE hDev, uint32_t ulBitsLen, RSAPRIVATEKEYBLOB* pBlob) {
    return call({hDev, pBlob}, [&] {
        modulus_size(ulBitsLen);
        Reply reply = generate_external_key(hDev, ulBitsLen);
        *pBlob = {.AlgID = 0, .BitLen = ulBitsLen};
        for_each_number(*pBlob, [&](std::span<uint8_t> field, size_t size) { put_number(field, reply.take(size)); });
    });
}

uint32_t GenExtRSAKey_Raw(DEVHANDLE hDev, uint32_t ulBitsLen, uint8_t* pbReply) {
    return call({hDev, pbReply}, [&] { std::ranges::copy(generate_external_key(hDev, ulBitsLen).rest(), pbReply); });
}

uint32_t SKF_GenRSAKeyPair(HCONTAINER hContainer, uint32_t ulBitsLen, RSAPUBLICKEYBLOB* pBlob) {
    return call({hContainer, pBlob}, [&] { *pBlob = generate_key_pair(hContainer, ulBitsLen, kSigningKey); });
}

uint32_t SKF_GenRSAKeyPairTRNQ(HCONTAINER hContainer, uint32_t ulBitsLen, uint8_t p1, uint8_t* pbBlob) {
    constexpr size_t kExponentOffset = 516;
    return call({hContainer, pbBlob}, [&] {
        RSAPUBLICKEYBLOB key = generate_key_pair(hContainer, ulBitsLen, p1);
        std::ranges::copy(key.PublicExponent, pbBlob + kExponentOffset);
        std::ranges::fill(key.PublicExponent, 0);
        std::memcpy(pbBlob, &key, sizeof key);
    });
}

uint32_t SKF_ImportRSAKeyPair(HCONTAINER hContainer, uint32_t ulSymAlgId, const uint8_t* pbWrappedKey,
                              uint32_t ulWrappedKeyLen, const uint8_t* pbEncryptedData, uint32_t ulEncryptedDataLen) {
    return call({hContainer, pbWrappedKey, pbEncryptedData}, [&] {
        const auto container = object_of(hContainer, Kind::kContainer);
        container->send(container->ids.command(Ins::kImportRsaKeyPair)
                            .u32(ulSymAlgId)
                            .len4(input(pbWrappedKey, ulWrappedKeyLen, limits::kRsaBlock))
                            .len4(input(pbEncryptedData, ulEncryptedDataLen, limits::kWrappedKeyPair)));
    });
}

uint32_t SKF_ImportRSAKey(HCONTAINER hContainer, const RSAPRIVATEKEYBLOB* pBlob, uint8_t p1) {
    return call({hContainer, pBlob}, [&] {
        const auto container = object_of(hContainer, Kind::kContainer);
        container->send(container->ids.command(Ins::kImportRsaKey, p1).bytes(bytes_of(*pBlob)));
    });
}

uint32_t SKF_RSASignData(HCONTAINER hContainer, const uint8_t* pbData, uint32_t ulDataLen, uint8_t* pbSignature,
                         uint32_t* pulSignLen) {
    return call({hContainer, pbData, pulSignLen}, [&] {
        const ByteView data = input(pbData, ulDataLen, limits::kRsaBlock);
        const auto container = object_of(hContainer, Kind::kContainer);
        if (!pbSignature) {
            *pulSignLen = MAX_RSA_MODULUS_LEN;
            return;
        }
        // A signature is exactly as long as the key that made it.
        const size_t size = signing_key_size(*container);
        Reply reply = container->send(
            container->ids.command(Ins::kRsaSign).bytes(data).expect(kLengthSize + MAX_RSA_MODULUS_LEN));
        require_stated(reply.u32() == size);
        Output(pbSignature, pulSignLen).put(reply.take(size));
    });
}

uint32_t SKF_RSAVerify(DEVHANDLE hDev, const RSAPUBLICKEYBLOB* pRSAPubKeyBlob, const uint8_t* pbData,
                       uint32_t ulDataLen, const uint8_t* pbSignature, uint32_t ulSignLen) {
    return call({hDev, pRSAPubKeyBlob, pbData, pbSignature}, [&] {
        send_to_device(hDev, with_key(Command(Ins::kRsaVerify), *pRSAPubKeyBlob)
                                 .len4(input(pbData, ulDataLen, limits::kRsaBlock))
                                 .len4(input(pbSignature, ulSignLen, limits::kRsaBlock)));
    });
}

uint32_t SKF_ExtRSAPubKeyOperation(DEVHANDLE hDev, const RSAPUBLICKEYBLOB* pRSAPubKeyBlob, const uint8_t* pbInput,
                                   uint32_t ulInputLen, uint8_t* pbOutput, uint32_t* pulOutputLen) {
    return call({hDev, pRSAPubKeyBlob, pbInput, pulOutputLen}, [&] {
        external_operation(hDev, Ins::kExternalRsaPublic, *pRSAPubKeyBlob,
                           input(pbInput, ulInputLen, limits::kRsaBlock), {pbOutput, pulOutputLen});
    });
}

uint32_t SKF_ExtRSAPriKeyOperation(DEVHANDLE hDev, const RSAPRIVATEKEYBLOB* pRSAPriKeyBlob, const uint8_t* pbInput,
                                   uint32_t ulInputLen, uint8_t* pbOutput, uint32_t* pulOutputLen) {
    return call({hDev, pRSAPriKeyBlob, pbInput, pulOutputLen}, [&] {
        external_operation(hDev, Ins::kExternalRsaPrivate, *pRSAPriKeyBlob,
                           input(pbInput, ulInputLen, limits::kRsaBlock), {pbOutput, pulOutputLen});
    });
}

uint32_t SKF_RSAExportSessionKey(HCONTAINER hContainer, uint32_t ulAlgId, const RSAPUBLICKEYBLOB* pPubKey,
                                 uint8_t* pbData, uint32_t* pulDataLen, HANDLE* phSessionKey) {
    return call({hContainer, pPubKey, pulDataLen, phSessionKey}, [&] {
        const auto container = object_of(hContainer, Kind::kContainer);
        const size_t size = modulus_size(pPubKey->BitLen);
        const Output out(pbData, pulDataLen);
        if (!out.has_room_for(size))
            return;
        Reply reply = container->send(
            with_key(container->ids.command(Ins::kRsaExportSessionKey).u32(ulAlgId), *pPubKey).expect(2 + size));
        const uint16_t key_id = reply.u16();
        out.put(reply.take(size));
        *phSessionKey = add_session_key(*container, ulAlgId, key_id);
    });
}

uint32_t SKF_ExtKeyOperation(HCONTAINER hContainer, uint16_t usParameter, uint8_t p1, uint8_t p2,
                             const uint8_t* pbInput, uint32_t ulInputLen, uint8_t* pbOutput, uint32_t* pulOutputLen) {
    return call({hContainer, pbInput, pulOutputLen}, [&] {
        const auto container = object_of(hContainer, Kind::kContainer);
        if (!pbOutput) {
            *pulOutputLen = kMaxOperationResult;
            return;
        }
        Reply reply = container->send(container->ids.command(Ins::kExternalKeyOperation, p1, p2)
                                          .u16(usParameter)
                                          .bytes(input(pbInput, ulInputLen, limits::kOneCommand)));
        Output(pbOutput, pulOutputLen).put(reply.rest());
    });
}
