// What the library and the device compute together, checked with OpenSSL.

#include <cstring>

#include "crypto/cipher.h"
#include "crypto/digest.h"
#include "crypto/rsa.h"
#include "crypto/sm2.h"
#include "otg_fixture.h"

using namespace crypto;
using testing::IsEmpty;

namespace {

const Bytes kKey = support::hex("0123456789abcdeffedcba9876543210");
const Bytes kIv(16, 0x42);

BLOCKCIPHERPARAM parameters(uint32_t padding) {
    BLOCKCIPHERPARAM result{.IVLen = 16, .PaddingType = padding};
    std::ranges::copy(kIv, result.IV);
    return result;
}

Bytes sm4_cbc(ByteView key, ByteView plain, Padding padding = Padding::kPkcs7) {
    return encrypt({Cipher::kSm4, key, kIv, padding}, plain).value();
}

Bytes sm4_ecb(ByteView plain, Padding padding = Padding::kNone) {
    return encrypt({Cipher::kSm4, kKey, {}, padding}, plain).value();
}

/// Tells which key a handle holds.
Bytes sample_under(HANDLE key) {
    EXPECT_EQ(SKF_EncryptInit(key, parameters(1)), SAR_OK);
    return fetch(SKF_Encrypt, key, kIv.data(), 16);
}

Bytes pair_of(ByteView first, ByteView second) {
    return concat({first.last(32), second.last(32)});
}

Bytes point_of(const ECCPUBLICKEYBLOB& key) {
    return pair_of(key.XCoordinate, key.YCoordinate);
}

ECCPUBLICKEYBLOB public_blob(ByteView point) {
    ECCPUBLICKEYBLOB blob{256};
    std::ranges::copy(point.first(32), blob.XCoordinate + 32);
    std::ranges::copy(point.last(32), blob.YCoordinate + 32);
    return blob;
}

/// An ECCCIPHERBLOB.
Bytes sm2_encrypted(ByteView point, ByteView plain) {
    const sm2::Ciphertext cipher = sm2::encrypt(sm2::public_key(point).get(), plain).value();
    Bytes blob =
        concat({Bytes(32), ByteView(cipher.point).first(32), Bytes(32), ByteView(cipher.point).last(32), cipher.hash});
    append_le<uint32_t>(blob, cipher.body.size());
    return concat({blob, cipher.body});
}

Bytes sm2_decrypted(EVP_PKEY* key, const Bytes& blob) {
    const auto& head = *reinterpret_cast<const ECCCIPHERBLOB*>(blob.data());
    const Bytes body = to_bytes(ByteView(blob).subspan(sizeof head - 1, head.CipherLen));
    return sm2::decrypt(key, {pair_of(head.XCoordinate, head.YCoordinate), to_bytes(head.HASH), body}).value();
}

template <typename Blob>
Key rsa_public_key(const Blob& blob) {
    return rsa::public_key(blob.Modulus, blob.PublicExponent);
}

class OtgCrypto : public OtgKey {
protected:
    HANDLE cbc_key() {
        HANDLE handle = nullptr;
        EXPECT_EQ(SKF_SetSymmKey(device, kKey.data(), SGD_SMS4_CBC, &handle), SAR_OK);
        return handle;
    }

    /// A container with a signing key of its own, and this exchange key.
    HCONTAINER sm2_container(const char* name, const Key& exchange_key) {
        const HCONTAINER container = new_container(name);
        ECCPUBLICKEYBLOB signing_key{};
        EXPECT_EQ(SKF_GenECCKeyPair(container, SGD_SM2_1, &signing_key), SAR_OK);

        ENVELOPEDKEYBLOB head{1, SGD_SMS4_ECB, 256, {}, public_blob(sm2::public_point(exchange_key.get()))};
        std::ranges::copy(sm4_ecb(sm2::private_number(exchange_key.get()).view()), head.cbEncryptedPriKey + 32);
        const Bytes envelope = concat({{reinterpret_cast<uint8_t*>(&head), offsetof(ENVELOPEDKEYBLOB, ECCCipherBlob)},
                                       sm2_encrypted(point_of(signing_key), kKey)});
        EXPECT_EQ(SKF_ImportECCKeyPair(container, reinterpret_cast<const ENVELOPEDKEYBLOB*>(envelope.data())), SAR_OK);
        return container;
    }
};

}  // namespace

TEST_F(OtgCrypto, InterleavedStreamsKeepTheirOwnPadding) {
    const HANDLE keys[] = {cbc_key(), cbc_key()};
    const Bytes plain[] = {pattern(48), Bytes(48, 0x10)};
    Bytes enciphered[2];
    for (const HANDLE handle : keys)
        ASSERT_EQ(SKF_EncryptInit(handle, parameters(1)), SAR_OK);
    for (const auto& [offset, size] : {std::pair(0, 5), {5, 20}, {25, 23}})
        for (const int i : {0, 1})
            append(enciphered[i], fetch(SKF_EncryptUpdate, keys[i], plain[i].data() + offset, size));
    for (const int i : {0, 1}) {
        append(enciphered[i], fetch(SKF_EncryptFinal, keys[i]));
        ASSERT_EQ(enciphered[i], sm4_cbc(kKey, plain[i]));
    }

    // The second stream is read back with its padding left on.
    Bytes restored[2];
    for (const int i : {0, 1})
        ASSERT_EQ(SKF_DecryptInit(keys[i], parameters(i == 0)), SAR_OK);
    for (size_t offset = 0; offset < 64; offset += 16)
        for (const int i : {0, 1})
            append(restored[i], fetch(SKF_DecryptUpdate, keys[i], enciphered[i].data() + offset, 16));
    for (const int i : {0, 1})
        append(restored[i], fetch(SKF_DecryptFinal, keys[i]));
    EXPECT_EQ(restored[0], plain[0]);
    EXPECT_EQ(restored[1], Bytes(64, 0x10));
}

TEST_F(OtgCrypto, WholeMessagesArePaddedAndChecked) {
    const HANDLE handle = cbc_key();
    const Bytes plain = pattern(2100);
    ASSERT_EQ(SKF_EncryptInit(handle, parameters(1)), SAR_OK);
    const Bytes enciphered = fetch(SKF_Encrypt, handle, plain.data(), 2100);
    EXPECT_EQ(enciphered, sm4_cbc(kKey, plain));

    Bytes buffer(2100);
    uint32_t length = 100;
    EXPECT_EQ(SKF_Encrypt(handle, plain.data(), 15, buffer.data(), &length), kBadArgument);
    EXPECT_EQ(SKF_EncryptUpdate(handle, plain.data(), 15, buffer.data(), &length), SAR_FAIL);
    ASSERT_EQ(SKF_DecryptInit(handle, parameters(1)), SAR_OK);
    EXPECT_EQ(SKF_Decrypt(handle, enciphered.data(), enciphered.size(), buffer.data(), &length), SAR_BUFFER_TOO_SMALL);
    length = 2100;
    EXPECT_EQ(SKF_Decrypt(handle, enciphered.data(), enciphered.size(), buffer.data(), &length), SAR_OK);
    EXPECT_EQ(buffer, plain);

    for (const Bytes& bad : {Bytes(16, 0), Bytes(16, 17), Bytes(16, 0xFF), pattern(16)}) {
        ASSERT_EQ(SKF_DecryptInit(handle, parameters(1)), SAR_OK);
        EXPECT_EQ(SKF_Decrypt(handle, sm4_cbc(kKey, bad, Padding::kNone).data(), 16, buffer.data(), &length),
                  SAR_DECRYPTPADERR);
    }
    EXPECT_EQ(SKF_CloseHandle(handle), SAR_OK);
    EXPECT_EQ(SKF_CloseHandle(handle), SAR_INVALIDHANDLEERR);
}

TEST_F(OtgCrypto, DigestsAndMacs) {
    const Bytes message = pattern(608);
    HANDLE handle = nullptr;
    for (const auto& [id, hash] :
         {std::pair(SGD_SM3, Hash::kSm3), {SGD_SHA1, Hash::kSha1}, {SGD_SHA256, Hash::kSha256}}) {
        ASSERT_EQ(SKF_DigestInit(device, id, nullptr, nullptr, 0, &handle), SAR_OK);
        EXPECT_EQ(fetch(SKF_Digest, handle, message.data(), 608), digest(hash, message));
    }

    const ECCPUBLICKEYBLOB signer = public_blob(sm2::public_point(sm2::generate().get()));
    EXPECT_EQ(SKF_DigestInit(device, SGD_SM3, &signer, nullptr, 16, &handle), kBadArgument);
    ASSERT_EQ(SKF_DigestInit(device, SGD_SM3, &signer, kIv.data(), 16, &handle), SAR_OK);
    ASSERT_EQ(SKF_DigestUpdate(handle, message.data(), 608), SAR_OK);
    EXPECT_EQ(fetch(SKF_DigestFinal, handle), sm2::message_digest(point_of(signer), message, kIv));

    const Bytes mac = to_bytes(ByteView(sm4_cbc(kKey, message, Padding::kNone)).last(16));
    const BLOCKCIPHERPARAM unpadded = parameters(0);
    ASSERT_EQ(SKF_MacInit(cbc_key(), &unpadded, &handle), SAR_OK);
    EXPECT_EQ(fetch(SKF_Mac, handle, message.data(), 608), mac);
    ASSERT_EQ(SKF_MacInit(cbc_key(), &unpadded, &handle), SAR_OK);
    EXPECT_EQ(SKF_MacUpdate(handle, message.data(), 15), kBadArgument);
    ASSERT_EQ(SKF_MacUpdate(handle, message.data(), 608), SAR_OK);
    EXPECT_EQ(fetch(SKF_MacFinal, handle), mac);
}

TEST_F(OtgCrypto, RsaKeysInAContainer) {
    const HCONTAINER container = new_container("rsa");
    RSAPUBLICKEYBLOB signing{};
    EXPECT_EQ(SKF_GenRSAKeyPair(container, 4096, &signing), kBadArgument);
    ASSERT_EQ(SKF_GenRSAKeyPair(container, 1024, &signing), SAR_OK);
    EXPECT_EQ(fetch(SKF_ExportPublicKey, container, 1),
              to_bytes({reinterpret_cast<uint8_t*>(&signing), sizeof signing}));

    const Bytes data = pattern(35);
    const Bytes signature = fetch(SKF_RSASignData, container, data.data(), 35);
    EXPECT_EQ(rsa::recover(rsa_public_key(signing).get(), signature), data);
    EXPECT_EQ(SKF_RSAVerify(device, &signing, data.data(), 35, signature.data(), 128), SAR_OK);
    EXPECT_NE(SKF_RSAVerify(device, &signing, data.data(), 34, signature.data(), 128), SAR_OK);

    // An exchange key arrives under the signing key, and a session key under that.
    RSAPRIVATEKEYBLOB exchange{};
    ASSERT_EQ(SKF_GenExtRSAKey(device, 1024, &exchange), SAR_OK);
    const Bytes wrapping = rsa::encrypt(rsa_public_key(signing).get(), kKey).value();
    const Bytes wrapped = sm4_ecb({reinterpret_cast<uint8_t*>(&exchange), sizeof exchange}, Padding::kPkcs7);
    ASSERT_EQ(SKF_ImportRSAKeyPair(container, SGD_SMS4_ECB, wrapping.data(), 128, wrapped.data(), wrapped.size()),
              SAR_OK);

    RSAPUBLICKEYBLOB receiver{};
    std::memcpy(&receiver, fetch(SKF_ExportPublicKey, container, 0).data(), sizeof receiver);
    Bytes session_key(128);
    uint32_t length = 128;
    HANDLE sent = nullptr;
    HANDLE received = nullptr;
    ASSERT_EQ(SKF_RSAExportSessionKey(container, SGD_SMS4_CBC, &receiver, session_key.data(), &length, &sent), SAR_OK);
    ASSERT_EQ(SKF_ImportSessionKey(container, SGD_SMS4_CBC, session_key.data(), 128, &received), SAR_OK);
    EXPECT_EQ(sample_under(sent), sample_under(received));

    ASSERT_EQ(SKF_ImportRSAKey(container, &exchange, 1), SAR_OK);
    EXPECT_EQ(rsa::recover(rsa_public_key(exchange).get(), fetch(SKF_RSASignData, container, data.data(), 35)), data);

    // A 2048-bit key's signature is as long as its key.
    const HCONTAINER wider = new_container("rsa2048");
    RSAPUBLICKEYBLOB wider_key{};
    ASSERT_EQ(SKF_GenRSAKeyPair(wider, 2048, &wider_key), SAR_OK);
    EXPECT_EQ(rsa::recover(rsa_public_key(wider_key).get(), fetch(SKF_RSASignData, wider, data.data(), 35)), data);

    Bytes wide(520, 0xEE);
    ASSERT_EQ(SKF_GenRSAKeyPairTRNQ(container, 1024, 1, wide.data()), SAR_OK);
    EXPECT_EQ(to_bytes(ByteView(wide).subspan(264)), concat({Bytes(4), Bytes(248, 0xEE), support::hex("00010001")}));
}

TEST_F(OtgCrypto, RsaKeysOfTheCaller) {
    RSAPRIVATEKEYBLOB secret{};
    ASSERT_EQ(SKF_GenExtRSAKey(device, 2048, &secret), SAR_OK);
    RSAPUBLICKEYBLOB known{};
    std::memcpy(&known, &secret, sizeof known);

    const Bytes block = pattern(256);
    const Bytes enciphered = fetch(SKF_ExtRSAPubKeyOperation, device, &known, block.data(), 256);
    EXPECT_EQ(enciphered, rsa::encrypt(rsa_public_key(known).get(), block, rsa::Padding::kNone));
    EXPECT_EQ(fetch(SKF_ExtRSAPriKeyOperation, device, &secret, enciphered.data(), 256), block);
}

TEST_F(OtgCrypto, Sm2KeysInAContainer) {
    const Key exchange = sm2::generate();
    const HCONTAINER container = sm2_container("sm2", exchange);
    ECCPUBLICKEYBLOB signer{};
    key.take_commands();
    EXPECT_EQ(SKF_GenECCKeyPair(container, SGD_SM2_2, &signer), kBadArgument);
    EXPECT_THAT(key.take_commands(), IsEmpty());
    std::memcpy(&signer, fetch(SKF_ExportPublicKey, container, 1).data(), sizeof signer);

    const Bytes hash = pattern(32);
    ECCSIGNATUREBLOB signature{};
    ASSERT_EQ(SKF_ECCSignData(container, hash.data(), 32, &signature), SAR_OK);
    EXPECT_TRUE(sm2::verify_digest(sm2::public_key(point_of(signer)).get(), hash, pair_of(signature.r, signature.s)));
    EXPECT_EQ(SKF_ECCVerify(device, &signer, hash.data(), 32, &signature), SAR_OK);
    key.control("reply 74 0000 08020000");
    EXPECT_EQ(SKF_ECCSignData(container, hash.data(), 32, &signature), kBadArgument);

    HANDLE handle = nullptr;
    const ECCPUBLICKEYBLOB receiver = public_blob(sm2::public_point(exchange.get()));
    Bytes wrapped(sizeof(ECCCIPHERBLOB) + 32);
    ASSERT_EQ(SKF_ECCExportSessionKey(container, SGD_SMS4_CBC, &receiver,
                                      reinterpret_cast<ECCCIPHERBLOB*>(wrapped.data()), &handle),
              SAR_OK);
    EXPECT_EQ(sample_under(handle), sm4_cbc(sm2_decrypted(exchange.get(), wrapped), kIv));

    wrapped = sm2_encrypted(point_of(receiver), kKey);
    ASSERT_EQ(SKF_ImportSessionKey(container, SGD_SMS4_CBC, wrapped.data(), wrapped.size(), &handle), SAR_OK);
    EXPECT_EQ(sample_under(handle), sm4_cbc(kKey, kIv));
}

TEST_F(OtgCrypto, Sm2KeysOfTheCaller) {
    const Key pair = sm2::generate();
    const ECCPUBLICKEYBLOB known = public_blob(sm2::public_point(pair.get()));
    ECCPRIVATEKEYBLOB secret{256};
    std::ranges::copy(sm2::private_number(pair.get()).view(), secret.PrivateKey + 32);

    const Bytes data = pattern(3901);
    ECCSIGNATUREBLOB signature{};
    ASSERT_EQ(SKF_ExtECCSign(device, &secret, data.data(), 32, &signature), SAR_OK);
    EXPECT_TRUE(sm2::verify_digest(pair.get(), pattern(32), pair_of(signature.r, signature.s)));
    EXPECT_EQ(SKF_ExtECCVerify(device, &known, data.data(), 32, &signature), SAR_OK);
    EXPECT_NE(SKF_ExtECCVerify(device, &known, data.data() + 1, 32, &signature), SAR_OK);

    Bytes blob(sizeof(ECCCIPHERBLOB) - 1 + 3900);
    auto* cipher = reinterpret_cast<ECCCIPHERBLOB*>(blob.data());
    EXPECT_EQ(SKF_ExtECCEncrypt(device, &known, data.data(), 3901, cipher), kBadArgument);
    ASSERT_EQ(SKF_ExtECCEncrypt(device, &known, data.data(), 3900, cipher), SAR_OK);
    EXPECT_EQ(sm2_decrypted(pair.get(), blob), pattern(3900));
    EXPECT_EQ(fetch(SKF_ExtECCDecrypt, device, &secret, cipher), pattern(3900));
}

TEST_F(OtgCrypto, TwoContainersAgreeOnAKey) {
    const Key pairs[] = {sm2::generate(), sm2::generate()};
    const ECCPUBLICKEYBLOB sponsor = public_blob(sm2::public_point(pairs[0].get()));
    const ECCPUBLICKEYBLOB responder = public_blob(sm2::public_point(pairs[1].get()));
    const ByteView sponsor_id = "ALICE";
    const ByteView responder_id = "BOB";

    ECCPUBLICKEYBLOB offer{};
    ECCPUBLICKEYBLOB answer{};
    HANDLE agreement = nullptr;
    HANDLE keys[2] = {};
    ASSERT_EQ(SKF_GenerateAgreementDataWithECC(sm2_container("a", pairs[0]), SGD_SMS4_CBC, &offer, sponsor_id.data(), 5,
                                               &agreement),
              SAR_OK);
    ASSERT_EQ(SKF_GenerateAgreementDataAndKeyWithECC(sm2_container("b", pairs[1]), SGD_SMS4_CBC, &sponsor, &offer,
                                                     &answer, responder_id.data(), 3, sponsor_id.data(), 5, &keys[1]),
              SAR_OK);
    ASSERT_EQ(SKF_GenerateKeyWithECC(agreement, &responder, &answer, responder_id.data(), 3, &keys[0]), SAR_OK);
    EXPECT_EQ(sample_under(keys[0]), sample_under(keys[1]));
}

TEST_F(OtgCrypto, ARepliedLengthOtherThanItsCommandGivesIsABadReply) {
    const Key exchange = sm2::generate();
    const HCONTAINER sm2_keys = sm2_container("sm2", exchange);
    const ECCPUBLICKEYBLOB peer = public_blob(sm2::public_point(exchange.get()));
    ECCPRIVATEKEYBLOB secret{256};
    std::ranges::copy(sm2::private_number(exchange.get()).view(), secret.PrivateKey + 32);
    const HCONTAINER rsa_keys = new_container("rsa");
    RSAPUBLICKEYBLOB rsa_key{};
    ASSERT_EQ(SKF_GenRSAKeyPair(rsa_keys, 1024, &rsa_key), SAR_OK);
    HANDLE hash = nullptr;
    ASSERT_EQ(SKF_DigestInit(device, SGD_SM3, nullptr, nullptr, 0, &hash), SAR_OK);

    const auto u32 = [](uint32_t value) {
        Bytes bytes;
        append_le<uint32_t>(bytes, value);
        return to_hex(bytes);
    };
    const auto zeros = [](size_t count) { return to_hex(Bytes(count)); };
    const Bytes data = pattern(128);
    Bytes cipher = sm2_encrypted(point_of(peer), pattern(16));
    const auto* enciphered = reinterpret_cast<const ECCCIPHERBLOB*>(cipher.data());
    Bytes out(512);
    uint32_t length = 0;
    const auto room = [&] { return &(length = static_cast<uint32_t>(out.size())); };
    ECCSIGNATUREBLOB signature{};
    ECCPUBLICKEYBLOB offer{};
    Bytes wrapped(sizeof(ECCCIPHERBLOB) + 32);
    HANDLE handle = nullptr;

    const struct {
        const char* name;
        std::string reply;
        std::function<uint32_t()> call;
    } cases[] = {
        {"SM2 signature of 0 bits", "74 0000" + u32(0) + zeros(64),
         [&] { return SKF_ECCSignData(sm2_keys, data.data(), 32, &signature); }},
        {"SM2 signature of 8 bits", "74 0000" + u32(8) + zeros(64),
         [&] { return SKF_ECCSignData(sm2_keys, data.data(), 32, &signature); }},
        {"SM2 signature of 255 bits", "74 0000" + u32(255) + zeros(64),
         [&] { return SKF_ECCSignData(sm2_keys, data.data(), 32, &signature); }},
        {"SM2 public key of 0 bits", "88 0000" + u32(0) + zeros(128),
         [&] { return SKF_ExportPublicKey(sm2_keys, 1, out.data(), room()); }},
        {"SM2 public key of 8 bits", "88 0000" + u32(8) + zeros(128),
         [&] { return SKF_ExportPublicKey(sm2_keys, 0, out.data(), room()); }},
        {"agreement key of 0 bits", "82 0000" + u32(0) + zeros(64) + u32(1),
         [&] { return SKF_GenerateAgreementDataWithECC(sm2_keys, SGD_SMS4_CBC, &offer, data.data(), 5, &handle); }},
        {"agreement key of 8 bits", "84 0000" + u32(8) + zeros(64) + "0100",
         [&] {
             return SKF_GenerateAgreementDataAndKeyWithECC(sm2_keys, SGD_SMS4_CBC, &peer, &peer, &offer, data.data(), 3,
                                                           data.data(), 5, &handle);
         }},
        {"session key of one byte", "78 0000 0100" + u32(98) + "04" + zeros(97),
         [&] {
             return SKF_ECCExportSessionKey(sm2_keys, SGD_SMS4_CBC, &peer,
                                            reinterpret_cast<ECCCIPHERBLOB*>(wrapped.data()), &handle);
         }},
        {"SM2 plain text shorter than its cipher", "7C 0000" + u32(15) + zeros(16),
         [&] { return SKF_ExtECCDecrypt(device, &secret, enciphered, out.data(), room()); }},
        {"RSA public key of 0 bits", "88 0000 0000" + zeros(4 + 256),
         [&] { return SKF_ExportPublicKey(rsa_keys, 1, out.data(), room()); }},
        {"RSA signature of no bytes", "58 0000" + u32(0),
         [&] { return SKF_RSASignData(rsa_keys, data.data(), 35, out.data(), room()); }},
        {"RSA signature of 100 bytes", "58 0000" + u32(100) + zeros(100),
         [&] { return SKF_RSASignData(rsa_keys, data.data(), 35, out.data(), room()); }},
        {"RSA signature of 2048 bits by a 1024-bit key", "58 0000" + u32(256) + zeros(256),
         [&] { return SKF_RSASignData(rsa_keys, data.data(), 35, out.data(), room()); }},
        {"RSA result a byte short", "EA 0000" + u32(127) + zeros(128),
         [&] { return SKF_ExtRSAPubKeyOperation(device, &rsa_key, data.data(), 128, out.data(), room()); }},
        {"RSA result of 65,664 bytes", "EA 0000" + u32(0x10080) + zeros(128),
         [&] { return SKF_ExtRSAPubKeyOperation(device, &rsa_key, data.data(), 128, out.data(), room()); }},
        {"certificate of no bytes", "3E 0000 0000",
         [&] { return SKF_ExportCertificate(rsa_keys, 1, out.data(), room()); }},
        {"digest of no bytes", "BA 0000" + u32(0) + zeros(32),
         [&] { return SKF_DigestFinal(hash, out.data(), room()); }},
    };
    for (const auto& c : cases) {
        key.control("reply " + c.reply);
        EXPECT_EQ(c.call(), kTransportFailure) << c.name;
    }
    EXPECT_EQ(SKF_ECCSignData(sm2_keys, data.data(), 32, &signature), SAR_OK);
}
