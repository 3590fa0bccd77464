/*
 * Carries out the SM2 calls of the SKF interface by turning the caller's blobs into command fields
 * and the device's reply back into blobs. Work on a container goes through the object behind its
 * handle, whose two ids start the command data; work with a key that the caller supplies goes
 * straight to the device handle. The entry points run their bodies as lambdas inside `call`, which
 * supplies the return value. A Reply is read strictly front to back, so the reads must stay in the
 * order of the fields. Ids that the device returns for session keys and agreements are turned into
 * handles for later calls.
 */
#include <cstddef>

#include "frame.h"

using namespace otg;

namespace {

constexpr size_t kNumberSize = kSm2PairSize / 2;
constexpr size_t kHashSize = sizeof(ECCCIPHERBLOB::HASH);
constexpr size_t kLengthSize = sizeof(uint32_t);
/// 04, x, y and the hash, in front of the enciphered bytes.
constexpr size_t kCipherOverhead = 1 + kSm2PairSize + kHashSize;
// Le for the session key export. The fields read from that reply are a 2-byte key id, a 4-byte
// length, the cipher overhead and 16 enciphered bytes, which fit within it.
constexpr size_t kSessionKeyReply = 135;
/// Every symmetric algorithm of the key has keys of one block.
constexpr size_t kSessionKeySize = 16;
// Room for the longer of the two agreement replies: 4 bytes of bit length, 64 of key and a 4-byte
// agreement id make 72. The other ends in a 2-byte key id and needs 70.
constexpr size_t kAgreementReply = 72;
constexpr uint8_t kSignDigest = 2;

Bytes pair_in(std::span<const uint8_t> first, std::span<const uint8_t> second, uint32_t bits) {
    return concat({number_in(first, bits / 8), number_in(second, bits / 8)});
}

// The chained calls return a reference to the parameter, so the result is a copy. The parameter's
// own bytes, which hold the private key, are wiped by its destructor.
Command with_key(Command command, const ECCPRIVATEKEYBLOB& key) {
    return command.u32(key.BitLen).bytes(number_in(key.PrivateKey, key.BitLen / 8));
}

// Sends x, y and the hash without the leading 04 that replies carry, then the body behind its own
// length. `bits` sets the width of x and y only.
Command with_cipher(Command command, const ECCCIPHERBLOB& cipher, uint32_t bits) {
    // The body is reached by its offset in the blob because its length is CipherLen, not the
    // declared size of the member. The caller's memory must hold that many bytes from there on.
    const auto* body = reinterpret_cast<const uint8_t*>(&cipher) + offsetof(ECCCIPHERBLOB, Cipher);
    return command.bytes(pair_in(cipher.XCoordinate, cipher.YCoordinate, bits))
        .bytes(cipher.HASH)
        .len4(input(body, cipher.CipherLen, limits::kPlainText));
}

// The blob does not tell its capacity, so the caller must have room for `body_size` bytes from
// Cipher on.
void read_cipher(Reply& reply, size_t body_size, ECCCIPHERBLOB& cipher) {
    // Steps over the leading 04, for which the blob has no field. Without this read every later
    // field would be off by one byte.
    reply.u8();
    put_number(cipher.XCoordinate, reply.take(kNumberSize));
    put_number(cipher.YCoordinate, reply.take(kNumberSize));
    put_number(cipher.HASH, reply.take(kHashSize));
    std::ranges::copy(reply.take(body_size), reinterpret_cast<uint8_t*>(&cipher) + offsetof(ECCCIPHERBLOB, Cipher));
    cipher.CipherLen = static_cast<uint32_t>(body_size);
}

// A width beyond the blob's fields stops at the first check, and any other width than 256 at the
// second. Past both, r and s take 32 bytes each.
ECCSIGNATUREBLOB read_signature(Reply& reply, uint32_t bits) {
    require(bits <= 8 * ECC_MAX_FIELD_LEN);
    require_stated(bits == kSm2Bits);
    ECCSIGNATUREBLOB signature{};
    put_number(signature.r, reply.take(bits / 8));
    put_number(signature.s, reply.take(bits / 8));
    return signature;
}

// No reply data is read, so a rejected signature can reach the caller only as a failure out of
// `send_to_device`. The key's BitLen also sets the width of r and s.
void verify(DEVHANDLE device, Ins instruction, const ECCPUBLICKEYBLOB& key, ByteView data,
            const ECCSIGNATUREBLOB& signature) {
    send_to_device(device, Command(instruction)
                               .bytes(sm2_key_fields(key))
                               .len4(data)
                               .bytes(pair_in(signature.r, signature.s, key.BitLen)));
}

}  // namespace

// A key of 256 bits gives 4 bytes of bit length, then x and y at 32 bytes each: 68 in all.
Bytes otg::sm2_key_fields(const ECCPUBLICKEYBLOB& key) {
    Bytes fields;
    append_le<uint32_t>(fields, key.BitLen);
    append(fields, pair_in(key.XCoordinate, key.YCoordinate, key.BitLen));
    return fields;
}

// Expects the reply to stand at x. Where the device sends a bit length first, the caller reads it
// and passes it as `bits`, and anything but 256 is refused before the coordinates are touched.
ECCPUBLICKEYBLOB otg::read_sm2_public_key(Reply& reply, uint32_t bits) {
    require_stated(bits == kSm2Bits);
    ECCPUBLICKEYBLOB key{bits};
    put_number(key.XCoordinate, reply.take(bits / 8));
    put_number(key.YCoordinate, reply.take(bits / 8));
    return key;
}

uint32_t SKF_GenECCKeyPair(HCONTAINER hContainer, uint32_t ulAlgId, ECCPUBLICKEYBLOB* pBlob) {
    return call({hContainer, pBlob}, [&] {
        require(ulAlgId == SGD_SM2_1);
        const auto container = object_of(hContainer, Kind::kContainer);
        // The generated key comes back as a bare x and y with no bit length in front, so it is
        // wrapped in a Reply for the common reader and the width is given as a constant.
        Reply point(generate_sm2_key(*container->device(), container->ids));
        *pBlob = read_sm2_public_key(point, kSm2Bits);
    });
}

uint32_t SKF_ImportECCKeyPair(HCONTAINER hContainer, const ENVELOPEDKEYBLOB* pEnvelopedKeyBlob) {
    return call({hContainer, pEnvelopedKeyBlob}, [&] {
        const auto container = object_of(hContainer, Kind::kContainer);
        const ENVELOPEDKEYBLOB& envelope = *pEnvelopedKeyBlob;
        // `auto` makes a copy here, and must: the chain returns a reference to a temporary Command
        // that is gone after this statement.
        const auto command =
            container->ids.command(Ins::kImportSm2KeyPair)
                .u32(envelope.Version)
                .u32(envelope.ulSymmAlgID)
                .u32(envelope.ulBits)
                .bytes(envelope.cbEncryptedPriKey)
                .bytes(pair_in(envelope.PubKey.XCoordinate, envelope.PubKey.YCoordinate, envelope.ulBits));
        // ulBits from the envelope sets the width of the public key and of the cipher's x and y
        // alike. The encrypted private key, in contrast, is sent at its full field size.
        container->send(with_cipher(command, envelope.ECCCipherBlob, envelope.ulBits));
    });
}

// The digest goes out without a length of its own, so Lc alone tells the device where it ends. The
// reply is a 4-byte bit length and then r and s, 68 bytes.
uint32_t SKF_ECCSignData(HCONTAINER hContainer, const uint8_t* pbData, uint32_t ulDataLen,
                         ECCSIGNATUREBLOB* pSignature) {
    return call({hContainer, pbData, pSignature}, [&] {
        const auto container = object_of(hContainer, Kind::kContainer);
        Reply reply = container->send(container->ids.command(Ins::kSm2Sign, kSignDigest)
                                          .bytes(input(pbData, ulDataLen, limits::kDigest))
                                          .expect(kLengthSize + kSm2PairSize));
        *pSignature = read_signature(reply, reply.u32());
    });
}

uint32_t SKF_ECCVerify(DEVHANDLE hDev, const ECCPUBLICKEYBLOB* pECCPubKeyBlob, const uint8_t* pbData,
                       uint32_t ulDataLen, const ECCSIGNATUREBLOB* pSignature) {
    return call({hDev, pECCPubKeyBlob, pbData, pSignature}, [&] {
        verify(hDev, Ins::kSm2Verify, *pECCPubKeyBlob, input(pbData, ulDataLen, limits::kDigest), *pSignature);
    });
}

// Differs from SKF_ECCVerify only in the instruction; the fields sent are the same.
uint32_t SKF_ExtECCVerify(DEVHANDLE hDev, const ECCPUBLICKEYBLOB* pECCPubKeyBlob, const uint8_t* pbData,
                          uint32_t ulDataLen, const ECCSIGNATUREBLOB* pSignature) {
    return call({hDev, pECCPubKeyBlob, pbData, pSignature}, [&] {
        verify(hDev, Ins::kExternalSm2Verify, *pECCPubKeyBlob, input(pbData, ulDataLen, limits::kDigest), *pSignature);
    });
}

// Here the data carry a 4-byte length, since the private key stands in front of them. The reply is
// r and s alone, so the width passed on is a constant instead of one read from the device.
uint32_t SKF_ExtECCSign(DEVHANDLE hDev, const ECCPRIVATEKEYBLOB* pECCPriKeyBlob, const uint8_t* pbData,
                        uint32_t ulDataLen, ECCSIGNATUREBLOB* pSignature) {
    return call({hDev, pECCPriKeyBlob, pbData, pSignature}, [&] {
        Reply reply = send_to_device(hDev, with_key(Command(Ins::kExternalSm2Sign), *pECCPriKeyBlob)
                                               .len4(input(pbData, ulDataLen, limits::kSignedData))
                                               .expect(kSm2PairSize));
        *pSignature = read_signature(reply, kSm2Bits);
    });
}

uint32_t SKF_ECCExportSessionKey(HCONTAINER hContainer, uint32_t ulAlgId, const ECCPUBLICKEYBLOB* pPubKey,
                                 ECCCIPHERBLOB* pData, HANDLE* phSessionKey) {
    return call({hContainer, pPubKey, pData, phSessionKey}, [&] {
        const auto container = object_of(hContainer, Kind::kContainer);
        Reply reply = container->send(container->ids.command(Ins::kSm2ExportSessionKey)
                                          .bytes(sm2_key_fields(*pPubKey))
                                          .u32(ulAlgId)
                                          .expect(kSessionKeyReply));
        // The id is kept until the rest has been read. The handle is made last, so a reply that
        // breaks off or states another length leaves no session key handle behind.
        const uint16_t key_id = reply.u16();
        require_stated(reply.u32() == kCipherOverhead + kSessionKeySize);
        read_cipher(reply, kSessionKeySize, *pData);
        *phSessionKey = add_session_key(*container, ulAlgId, key_id);
    });
}

uint32_t SKF_ExtECCEncrypt(DEVHANDLE hDev, const ECCPUBLICKEYBLOB* pECCPubKeyBlob, const uint8_t* pbPlainText,
                           uint32_t ulPlainTextLen, ECCCIPHERBLOB* pCipherText) {
    return call({hDev, pECCPubKeyBlob, pbPlainText, pCipherText}, [&] {
        // The enciphered body is as long as the plain text, and this reply states no length, so
        // `ulPlainTextLen` fixes both Le and the number of bytes copied. The sum must fit the 16
        // bits of Le or the command is refused.
        Reply reply = send_to_device(hDev, Command(Ins::kExternalSm2Encrypt)
                                               .bytes(sm2_key_fields(*pECCPubKeyBlob))
                                               .len4(input(pbPlainText, ulPlainTextLen, limits::kPlainText))
                                               .expect(kCipherOverhead + ulPlainTextLen));
        read_cipher(reply, ulPlainTextLen, *pCipherText);
    });
}

uint32_t SKF_ExtECCDecrypt(DEVHANDLE hDev, const ECCPRIVATEKEYBLOB* pECCPriKeyBlob, const ECCCIPHERBLOB* pCipherText,
                           uint8_t* pbPlainText, uint32_t* pulPlainTextLen) {
    return call({hDev, pECCPriKeyBlob, pCipherText, pulPlainTextLen}, [&] {
        // CipherLen comes from the caller's blob and is bounded before it is used to size the
        // output, the command and the reply.
        require(pCipherText->CipherLen <= limits::kPlainText);
        const Output out(pbPlainText, pulPlainTextLen);
        // Without enough room the call ends here, before the private key or the cipher is sent to
        // the device.
        if (!out.has_room_for(pCipherText->CipherLen))
            return;
        Command command = with_cipher(with_key(Command(Ins::kExternalSm2Decrypt), *pECCPriKeyBlob), *pCipherText,
                                      pECCPriKeyBlob->BitLen);
        Reply reply = send_to_device(hDev, command.expect(kLengthSize + pCipherText->CipherLen));
        // The stated length must equal CipherLen, the size for which room was checked above. A
        // 20-byte cipher therefore needs a reply of 4 + 20 bytes that states 20.
        require_stated(reply.u32() == pCipherText->CipherLen);
        out.put(reply.take(pCipherText->CipherLen));
    });
}

uint32_t SKF_GenerateAgreementDataWithECC(HCONTAINER hContainer, uint32_t ulAlgId, ECCPUBLICKEYBLOB* pTempECCPubKeyBlob,
                                          const uint8_t* pbID, uint32_t ulIDLen, HANDLE* phAgreementHandle) {
    return call({hContainer, pTempECCPubKeyBlob, pbID, phAgreementHandle}, [&] {
        const auto container = object_of(hContainer, Kind::kContainer);
        Reply reply = container->send(container->ids.command(Ins::kAgreementData)
                                          .u32(ulAlgId)
                                          .len4(input(pbID, ulIDLen, limits::kId))
                                          .expect(kAgreementReply));
        *pTempECCPubKeyBlob = read_sm2_public_key(reply, reply.u32());
        // The later SKF_GenerateKeyWithECC gets neither an algorithm nor a device id from its
        // caller, so both are kept in the object behind the agreement handle.
        Object agreement = container->child(Kind::kAgreement);
        agreement.algorithm = ulAlgId;
        agreement.agreement_id = reply.u32();
        *phAgreementHandle = add_handle(std::move(agreement));
    });
}

// The responder's side: one command makes both the temporary key and the session key, so no
// agreement handle is needed. The sponsor's ID is sent before the caller's own, the reverse of the
// parameter order.
uint32_t SKF_GenerateAgreementDataAndKeyWithECC(HCONTAINER hContainer, uint32_t ulAlgId,
                                                const ECCPUBLICKEYBLOB* pSponsorECCPubKeyBlob,
                                                const ECCPUBLICKEYBLOB* pSponsorTempECCPubKeyBlob,
                                                ECCPUBLICKEYBLOB* pTempECCPubKeyBlob, const uint8_t* pbID,
                                                uint32_t ulIDLen, const uint8_t* pbSponsorID, uint32_t ulSponsorIDLen,
                                                HANDLE* phKeyHandle) {
    const auto work = [&] {
        const auto container = object_of(hContainer, Kind::kContainer);
        Reply reply = container->send(container->ids.command(Ins::kAgreementDataAndKey)
                                          .u32(ulAlgId)
                                          .bytes(sm2_key_fields(*pSponsorECCPubKeyBlob))
                                          .bytes(sm2_key_fields(*pSponsorTempECCPubKeyBlob))
                                          .len4(input(pbSponsorID, ulSponsorIDLen, limits::kId))
                                          .len4(input(pbID, ulIDLen, limits::kId))
                                          .expect(kAgreementReply));
        *pTempECCPubKeyBlob = read_sm2_public_key(reply, reply.u32());
        *phKeyHandle = add_session_key(*container, ulAlgId, reply.u16());
    };
    return call({hContainer, pSponsorECCPubKeyBlob, pSponsorTempECCPubKeyBlob, pTempECCPubKeyBlob, pbID, pbSponsorID,
                 phKeyHandle},
                work);
}

// Finishes what SKF_GenerateAgreementDataWithECC began. The agreement object supplies the
// container ids, the agreement id and the algorithm under which the new session key is registered.
uint32_t SKF_GenerateKeyWithECC(HANDLE hAgreementHandle, const ECCPUBLICKEYBLOB* pECCPubKeyBlob,
                                const ECCPUBLICKEYBLOB* pTempECCPubKeyBlob, const uint8_t* pbID, uint32_t ulIDLen,
                                HANDLE* phKeyHandle) {
    return call({hAgreementHandle, pECCPubKeyBlob, pTempECCPubKeyBlob, pbID, phKeyHandle}, [&] {
        const auto agreement = object_of(hAgreementHandle, Kind::kAgreement);
        Reply reply = agreement->send(agreement->ids.command(Ins::kKeyFromAgreement)
                                          .u32(agreement->agreement_id)
                                          .bytes(sm2_key_fields(*pECCPubKeyBlob))
                                          .bytes(sm2_key_fields(*pTempECCPubKeyBlob))
                                          .len4(input(pbID, ulIDLen, limits::kId))
                                          .expect(4));
        *phKeyHandle = add_session_key(*agreement, agreement->algorithm, reply.u16());
    });
}
