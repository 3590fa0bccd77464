// RSA and SM2: key pairs in containers, signing on the token, and the operations with the caller's keys, which run
// here.

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/param_build.h>

#include <algorithm>
#include <cstring>

#include "crypto/rsa.h"
#include "crypto/sm2.h"
#include "session.h"
#include "stated_lengths.h"
#include "torvex.h"

using namespace token;

namespace token {
// Writes the public key of the signing pair when `signing` is true, else that of the exchange
// pair. `length` holds the room in the blob on entry and the size written on return. The blob must
// fit the container: RSAPUBLICKEYBLOB for type 1, ECCPUBLICKEYBLOB for type 2.
uint32_t exportPublicKey(Container& container, AbstractDev& device, bool signing, uint8_t* blob, uint32_t* length);
}

namespace {

// Bytes in a 256-bit number. The blob fields are wider and hold their numbers at the end, which is
// why this file takes the last 32 bytes of a field or writes at this offset.
constexpr size_t kCoordinate = 32;
// Equal to 128 - 11, the most that PKCS#1 v1.5 padding leaves in a 1024-bit block. The limit
// applies to 2048-bit keys as well.
constexpr uint32_t kLongestVerifiedData = 117;
// The bytes 00 01 in front, at least eight bytes FF, and the 00 that ends the padding: 2 + 8 + 1.
constexpr size_t kPkcs1Overhead = 11;
/// The order of the SM2 curve: r and s of a signature lie in [1, n - 1].
constexpr const char* kSm2OrderHex = "FFFFFFFEFFFFFFFFFFFFFFFFFFFFFFFF7203DF6B21C6052B53BBF40939D54123";

// The only RSA sizes accepted for keys in a container and for keys that come in a blob. Code that
// divides BitLen by 8 relies on this check having been made.
bool rsa_size(uint32_t bits) {
    return bits == 1024 || bits == 2048;
}

// Numbers stand right-aligned in fixed fields. For a size of 128 in a field of 256 bytes this is
// bytes 128 to 255. The minimum keeps a size larger than the field from reaching in front of it;
// the whole field is taken then.
ByteView last(const uint8_t* field, size_t field_size, size_t size) {
    return ByteView(field, field_size).last(std::min(size, field_size));
}

// The counterpart of last(): clears the field and puts the number at its end. The three bytes 01
// 00 01 in a field of four become 00 01 00 01. A number longer than the field is not cut but
// leaves the field all zero.
void put_number(uint8_t* field, size_t size, ByteView number) {
    std::memset(field, 0, size);
    if (number.size() <= size)
        std::ranges::copy(number, field + size - number.size());
}

// BitLen must have passed rsa_size, as each caller sees to. The exponent is taken as the whole
// field, since leading zeros do not change its value.
crypto::Key rsa_public(const RSAPUBLICKEYBLOB& blob) {
    return crypto::rsa::public_key(last(blob.Modulus, sizeof blob.Modulus, blob.BitLen / 8),
                                   ByteView(blob.PublicExponent));
}

// X and Y one after the other, 64 bytes, with no format byte in front. Two blobs can be compared
// by this value, whatever stands in the unused front part of their fields.
Bytes point_of(const ECCPUBLICKEYBLOB& blob) {
    return concat({ByteView(blob.XCoordinate).last(kCoordinate), ByteView(blob.YCoordinate).last(kCoordinate)});
}

/// A number in [1, n - 1] of the curve.
bool in_signature_range(ByteView number) {
    // Converted once, on the first call. Both sides are 32 bytes long with the highest byte first,
    // so comparing byte by byte gives the numeric order; a number of another length would be
    // compared wrongly.
    static const Bytes order = from_hex(kSm2OrderHex).value();
    const bool zero = std::ranges::all_of(number, [](uint8_t b) { return b == 0; });
    return !zero && std::lexicographical_compare(number.begin(), number.end(), order.begin(), order.end());
}

// The signature must hold 64 bytes, r then s; both callers check that before they call. Clearing
// the blob first makes the front part of each field zero.
void put_signature(ECCSIGNATUREBLOB& out, ByteView signature) {
    std::memset(&out, 0, sizeof out);
    std::memcpy(out.r + kCoordinate, signature.data(), kCoordinate);
    std::memcpy(out.s + kCoordinate, signature.data() + kCoordinate, kCoordinate);
}

// For operations that are computed here and need nothing from the token: the call still demands a
// known handle whose token is plugged in.
void require_device(DEVHANDLE hDev) {
    const auto gm = device_of(hDev);
    require(gm->device()->isPresent(), SAR_DEVICE_REMOVED);
}

/// The private key of a blob from n, e and the Chinese-remainder values; d is derived when the blob leaves it zero.
crypto::Key rsa_private(const RSAPRIVATEKEYBLOB& blob) {
    // For 1024 bits the size is 128 and each prime and Chinese-remainder value takes 64 bytes. The
    // caller has already limited BitLen to 1024 or 2048.
    const size_t size = blob.BitLen / 8, half = size / 2;
    const auto n = crypto::big_number(last(blob.Modulus, sizeof blob.Modulus, size));
    const auto e = crypto::big_number(ByteView(blob.PublicExponent));
    const auto p = crypto::big_number(last(blob.Prime1, sizeof blob.Prime1, half));
    const auto q = crypto::big_number(last(blob.Prime2, sizeof blob.Prime2, half));
    const auto dp = crypto::big_number(last(blob.Prime1Exponent, sizeof blob.Prime1Exponent, half));
    const auto dq = crypto::big_number(last(blob.Prime2Exponent, sizeof blob.Prime2Exponent, half));
    const auto qinv = crypto::big_number(last(blob.Coefficient, sizeof blob.Coefficient, half));
    // Scratch space that the BN functions share.
    const crypto::Owned<BN_CTX, BN_CTX_free> context(BN_CTX_new());
    const crypto::BigNumber product(BN_new()), p1(BN_dup(p.get())), q1(BN_dup(q.get())), phi(BN_new()), d(BN_new());
    const crypto::BigNumber check(BN_new());
    require(context && product && p1 && q1 && phi && d && check, SAR_MEMORYERR);
    // Small numbers show the whole check: p = 5, q = 11 and e = 3 give n = 55 and phi = 4 * 10 =
    // 40, so d = 27, as 3 * 27 = 81 = 2 * 40 + 1.
    BN_mul(product.get(), p.get(), q.get(), context.get());
    BN_sub_word(p1.get(), 1);
    BN_sub_word(q1.get(), 1);
    BN_mul(phi.get(), p1.get(), q1.get(), context.get());
    // Refuses primes that do not multiply to n, and an e that has no inverse because it shares a
    // factor with phi. d is computed in every case; the blob's own PrivateExponent is never read.
    require(BN_cmp(product.get(), n.get()) == 0 && BN_mod_inverse(d.get(), e.get(), phi.get(), context.get()),
            SAR_INDATAERR);
    // dp must be d mod (p - 1) and, below, dq must be d mod (q - 1). With the numbers above, 27
    // mod 4 = 3 and 27 mod 10 = 7. This holds for any valid d, so a blob whose maker chose another
    // private exponent for the same key still passes.
    BN_mod(check.get(), d.get(), p1.get(), context.get());
    require(BN_cmp(check.get(), dp.get()) == 0, SAR_INDATAERR);
    BN_mod(check.get(), d.get(), q1.get(), context.get());
    require(BN_cmp(check.get(), dq.get()) == 0, SAR_INDATAERR);
    // The coefficient must be the inverse of q modulo p. With p = 5 and q = 11 it is 1, as 1 * 11
    // mod 5 = 1.
    BN_mod_mul(check.get(), qinv.get(), q.get(), p.get(), context.get());
    require(BN_is_one(check.get()), SAR_INDATAERR);
    // The builder keeps pointers to the numbers until the parameters are built from it, so all of
    // them have to live until key_from_parameters has returned.
    const crypto::Owned<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free> parameters(OSSL_PARAM_BLD_new());
    OSSL_PARAM_BLD_push_BN(parameters.get(), OSSL_PKEY_PARAM_RSA_N, n.get());
    OSSL_PARAM_BLD_push_BN(parameters.get(), OSSL_PKEY_PARAM_RSA_E, e.get());
    OSSL_PARAM_BLD_push_BN(parameters.get(), OSSL_PKEY_PARAM_RSA_D, d.get());
    OSSL_PARAM_BLD_push_BN(parameters.get(), OSSL_PKEY_PARAM_RSA_FACTOR1, p.get());
    OSSL_PARAM_BLD_push_BN(parameters.get(), OSSL_PKEY_PARAM_RSA_FACTOR2, q.get());
    OSSL_PARAM_BLD_push_BN(parameters.get(), OSSL_PKEY_PARAM_RSA_EXPONENT1, dp.get());
    OSSL_PARAM_BLD_push_BN(parameters.get(), OSSL_PKEY_PARAM_RSA_EXPONENT2, dq.get());
    OSSL_PARAM_BLD_push_BN(parameters.get(), OSSL_PKEY_PARAM_RSA_COEFFICIENT1, qinv.get());
    crypto::Key key = crypto::key_from_parameters("RSA", parameters.get(), true);
    require(key != nullptr, SAR_INDATAERR);
    return key;
}

// The work behind both SKF_ECCVerify and SKF_ExtECCVerify. `data` is taken as the finished digest;
// nothing is hashed here.
uint32_t ext_ecc_verify(DEVHANDLE hDev, const ECCPUBLICKEYBLOB* key, const uint8_t* data, uint32_t size,
                        const ECCSIGNATUREBLOB* signature) {
    return exported(LogString("_SKF_ExtECCVerify(0x%zx, 0x%zx, 0x%zx, %d, 0x%zx)", address(hDev), address(key),
                              address(data), size, address(signature)),
                    SAR_MEMORYERR, [&](const LogFunc& scope) {
                        require_arguments({hDev, key, data, signature});
                        limits::require_within(size, limits::kDigest);
                        require(key->BitLen == 256, SAR_MODULUSLENERR);
                        // Only presence is asked for. The verification itself runs in this
                        // library, without a command to the token.
                        require_device(hDev);
                        const ByteView r = ByteView(signature->r).last(kCoordinate);
                        const ByteView s = ByteView(signature->s).last(kCoordinate);
                        scope.message(LogBinary("E:", {data, size}));
                        scope.message(LogBinary("Pub:", point_of(*key)));
                        scope.message(LogBinary("S:", concat({r, s})));
                        const crypto::Key public_key = crypto::sm2::public_key(point_of(*key));
                        // A key that cannot be built and an r or s of 0, or of n and above, are
                        // refused before the verification. All of these give the same code as a
                        // signature that does not match, so a caller cannot tell the cases apart.
                        require(public_key && in_signature_range(r) && in_signature_range(s), SAR_INVALIDPARAMERR);
                        return crypto::sm2::verify_digest(public_key.get(), {data, size}, concat({r, s}))
                                   ? SAR_OK
                                   : SAR_INVALIDPARAMERR;
                    });
}

// Also used by SKF_ECCExportSessionKey to wrap a session key. On entry out->CipherLen states the
// room in out->Cipher, on return the length written there.
uint32_t ext_ecc_encrypt(DEVHANDLE hDev, const ECCPUBLICKEYBLOB* key, const uint8_t* plain, uint32_t size,
                         ECCCIPHERBLOB* out) {
    return exported(
        LogString("_SKF_ExtECCEncrypt(0x%zx, 0x%zx, 0x%zx, %d, 0x%zx)", address(hDev), address(key), address(plain),
                  size, address(out)),
        SAR_MEMORYERR, [&](const LogFunc&) {
            require_arguments({hDev, key, plain, out});
            require(size != 0, SAR_INDATALENERR);
            // Checked before the plain text is read, since the size comes from the caller.
            limits::require_within(size, limits::kSm2PlainText);
            require(key->BitLen == 256, SAR_MODULUSLENERR);
            require_device(hDev);
            const crypto::Key public_key = crypto::sm2::public_key(point_of(*key));
            const auto enciphered = public_key ? crypto::sm2::encrypt(public_key.get(), {plain, size}) : std::nullopt;
            require(enciphered && enciphered->point.size() == 2 * kCoordinate, SAR_INVALIDPARAMERR);
            // SM2 adds nothing to the length of the enciphered text, so the room needed is exactly
            // `size`. The check precedes every write, so a blob that is too small stays unchanged.
            require(out->CipherLen >= size, SAR_BUFFER_TOO_SMALL);
            // One call clears both coordinates, which relies on YCoordinate following XCoordinate
            // directly in the blob.
            std::memset(out->XCoordinate, 0, sizeof out->XCoordinate + sizeof out->YCoordinate);
            std::memcpy(out->XCoordinate + kCoordinate, enciphered->point.data(), kCoordinate);
            std::memcpy(out->YCoordinate + kCoordinate, enciphered->point.data() + kCoordinate, kCoordinate);
            std::memcpy(out->HASH, enciphered->hash.data(), sizeof out->HASH);
            // Replaces the stated room by the real length. A caller that uses the blob again for a
            // longer text must set CipherLen anew.
            out->CipherLen = size;
            std::memcpy(out->Cipher, enciphered->body.data(), size);
            return SAR_OK;
        });
}

/// A 16-byte session key from the token's random numbers, set on the application's device.
/// Loads the enciphered exchange key pair of the container into the token, and records it. An RSA pair of unknown
/// size is offered as 1024 bits, then as 2048.
bool importKeyPair(AbstractDev& device, Container& container, ByteView pair) {
    // The pair is still enciphered under the session key that import_into_token has just loaded,
    // so that call must come first and nothing may take the key's place in between. Container type
    // 1 is RSA; the other branch is for SM2.
    bool imported = false;
    if (container.type == 1) {
        // The || skips the second command once the first has been accepted, so 2048 is offered
        // only after 1024 was refused.
        for (const uint16_t bits : {1024, 2048})
            imported = imported || send(device, torvex::ImportContainerRSAEncryptKeyPair(
                                                    bits, container.low_id(), container.exchange_key_id(), pair))
                                       .ok();
    } else {
        imported = send(device,
                        torvex::ImportContainerSM2EncryptKeyPair(container.low_id(), container.exchange_key_id(), pair))
                       .ok();
    }
    // The id is recorded only after the token's consent, so a refusal leaves the container with
    // the exchange key it had.
    if (imported)
        container.exchKeyId = container.exchange_key_id();
    return imported;
}

// Makes the key object but gives it no handle; the caller adds it to the table once the key has
// been enciphered successfully.
std::shared_ptr<SymmKey> fresh_session_key(const ContainerCall& call, uint32_t algorithm) {
    auto key = std::make_shared<SymmKey>();
    key->device = call.gm().device();
    key->algorithm = algorithm;
    // The token may deliver fewer bytes than asked for, so both callers compare the size with
    // kSessionKeySize before they use the key.
    key->keyBytes = SecretBytes(tokenRandom(call.device(), kSessionKeySize));
    return key;
}

}  // namespace

// ---- RSA ----

uint32_t SKF_GenExtRSAKey(DEVHANDLE hDev, uint32_t ulBitsLen, RSAPRIVATEKEYBLOB* pBlob) {
    // The key pair is generated here and not on the token, and leaves in the clear in the caller's
    // blob.
    return exported(LogString("_SKF_GenExtRSAKey(0x%zx, 0x%x, 0x%zx)", address(hDev), ulBitsLen, address(pBlob)),
                    SAR_MEMORYERR, [&](const LogFunc&) {
                        require_arguments({hDev, pBlob});
                        require_device(hDev);
                        require(ulBitsLen <= 2048, SAR_MODULUSLENERR);
                        const crypto::Key key = crypto::rsa::generate(ulBitsLen);
                        require(key != nullptr, SAR_GENRSAKEYERR);
                        // Filled in full before the caller's blob is written, so a failure on the
                        // way leaves that blob as it was.
                        RSAPRIVATEKEYBLOB blob{};
                        blob.AlgID = SGD_RSA;
                        blob.BitLen = ulBitsLen;
                        const auto put = [&](uint8_t* field, size_t size, const char* name) {
                            const crypto::BigNumber number = crypto::key_number(key.get(), name);
                            // The number comes out in its shortest form, without leading zeros,
                            // and put_number aligns it in the field. SecretBytes wipes this extra
                            // copy, as most of these numbers are secret.
                            const SecretBytes value(crypto::bytes_of(number.get(), BN_num_bytes(number.get())));
                            put_number(field, size, value.view());
                        };
                        put(blob.Modulus, sizeof blob.Modulus, OSSL_PKEY_PARAM_RSA_N);
                        put(blob.PublicExponent, sizeof blob.PublicExponent, OSSL_PKEY_PARAM_RSA_E);
                        put(blob.PrivateExponent, sizeof blob.PrivateExponent, OSSL_PKEY_PARAM_RSA_D);
                        put(blob.Prime1, sizeof blob.Prime1, OSSL_PKEY_PARAM_RSA_FACTOR1);
                        put(blob.Prime2, sizeof blob.Prime2, OSSL_PKEY_PARAM_RSA_FACTOR2);
                        put(blob.Prime1Exponent, sizeof blob.Prime1Exponent, OSSL_PKEY_PARAM_RSA_EXPONENT1);
                        put(blob.Prime2Exponent, sizeof blob.Prime2Exponent, OSSL_PKEY_PARAM_RSA_EXPONENT2);
                        put(blob.Coefficient, sizeof blob.Coefficient, OSSL_PKEY_PARAM_RSA_COEFFICIENT1);
                        *pBlob = blob;
                        // The local blob holds the whole private key and would otherwise stay
                        // behind on the stack.
                        wipe(&blob, sizeof blob);
                        return SAR_OK;
                    });
}

// Generates the signing pair on the token and returns only its public half. The container must
// still be empty: type 0 means no key, 1 RSA, 2 SM2.
uint32_t SKF_GenRSAKeyPair(HCONTAINER hContainer, uint32_t ulBitsLen, RSAPUBLICKEYBLOB* pBlob) {
    return exported(
        LogString("_SKF_GenRSAKeyPair(0x%zx, 0x%x, 0x%zx)", address(hContainer), ulBitsLen, address(pBlob)), SAR_OBJERR,
        [&](const LogFunc&) {
            require_arguments({hContainer, pBlob});
            const ContainerCall call(hContainer);
            Container& container = call.container();
            require(container.type == 0, SAR_GENRSAKEYERR);
            // Two different refusals: 1001 bits is not a whole number of bytes and gives
            // SAR_RSAMODULUSLENERR, while 1536 is well formed but not offered and gives
            // SAR_NOTSUPPORTYETERR.
            require(ulBitsLen % 8 == 0, SAR_RSAMODULUSLENERR);
            require(rsa_size(ulBitsLen), SAR_NOTSUPPORTYETERR);
            require(send(call.device(), torvex::GenContainerRSA(static_cast<uint16_t>(ulBitsLen), container.low_id(),
                                                                container.signing_key_id()))
                        .ok(),
                    SAR_OBJERR);
            // The id and the type are set only after the token has made the pair, and before the
            // export, which works from the container's state.
            container.signKeyId = container.signing_key_id();
            container.type = 1;
            uint32_t length = sizeof *pBlob;
            return exportPublicKey(container, call.device(), true, reinterpret_cast<uint8_t*>(pBlob), &length);
        });
}

// Works in two steps under one hold. The token first unwraps a session key with the container's
// signing key, then takes in the exchange pair that is enciphered under that session key. The
// private key never appears in the clear here.
uint32_t SKF_ImportRSAKeyPair(HCONTAINER hContainer, uint32_t ulSymAlgId, const uint8_t* pbWrappedKey,
                              uint32_t ulWrappedKeyLen, const uint8_t* pbEncryptedData, uint32_t ulEncryptedDataLen) {
    return exported(
        LogString("_SKF_ImportRSAKeyPair(0x%zx, %d, 0x%zx, %d, 0x%zx, %d)", address(hContainer), ulSymAlgId,
                  address(pbWrappedKey), ulWrappedKeyLen, address(pbEncryptedData), ulEncryptedDataLen),
        SAR_OBJERR, [&](const LogFunc&) {
            require(hContainer && pbWrappedKey && pbEncryptedData && ulWrappedKeyLen && ulEncryptedDataLen,
                    SAR_INVALIDPARAMERR);
            require(ulWrappedKeyLen <= 512 && ulEncryptedDataLen <= kLongestBody - 11, SAR_INVALIDPARAMERR);
            // Being declared first, it is also released last, after the device lock. It spans both
            // steps, so no other sequence can replace the session key between them.
            const engine::Hold engine;  // before the device lock
            const ContainerCall call(hContainer);
            Container& container = call.container();
            // The container must already have its RSA signing pair, because that pair unwraps the
            // session key.
            require(container.type == 1, SAR_KEYUSAGEERR);
            // Just these two ciphers can protect the pair; is_ssf33 tells the token which of them
            // it is.
            require(ulSymAlgId == SGD_SM1_ECB || ulSymAlgId == SGD_SSF33_ECB, SAR_KEYUSAGEERR);
            require(import_into_token(call.device(), is_ssf33(ulSymAlgId), 0x21, container,
                                      static_cast<uint8_t>(container.signKeyId), {pbWrappedKey, ulWrappedKeyLen}),
                    SAR_OBJERR);
            // Depends on the session key loaded by the statement above; the order cannot be
            // changed.
            require(importKeyPair(call.device(), container, {pbEncryptedData, ulEncryptedDataLen}), SAR_OBJERR);
            return SAR_OK;
        });
}

// Pads the caller's data here and lets the token do the bare private-key operation. The data is
// neither hashed nor given a DigestInfo, so a caller who wants one has to include it.
uint32_t SKF_RSASignData(HCONTAINER hContainer, const uint8_t* pbData, uint32_t ulDataLen, uint8_t* pbSignature,
                         uint32_t* pulSignLen) {
    return exported(
        LogString("_SKF_RSASignData(0x%zx, 0x%zx, %d, 0x%zx, 0x%zx)", address(hContainer), address(pbData), ulDataLen,
                  address(pbSignature), address(pulSignLen)),
        SAR_OBJERR, [&](const LogFunc&) {
            require(hContainer && pbData && pulSignLen && ulDataLen, SAR_INVALIDPARAMERR);
            limits::require_within(ulDataLen, limits::kRsaBlock);
            const ContainerCall call(hContainer);
            Container& container = call.container();
            require(container.type == 1, SAR_KEYUSAGEERR);
            // The container does not record the size of its modulus, so the public key is fetched
            // to learn it.
            RSAPUBLICKEYBLOB blob{};
            uint32_t length = sizeof blob;
            require(
                exportPublicKey(container, call.device(), true, reinterpret_cast<uint8_t*>(&blob), &length) == SAR_OK,
                SAR_KEYNOTFOUNTERR);
            require(length == sizeof blob, SAR_OBJERR);
            const size_t size = blob.BitLen / 8;
            // For 1024 bits this allows up to 117 bytes of data, for 2048 bits up to 245.
            require(ulDataLen + kPkcs1Overhead <= size, SAR_INDATAERR);
            Bytes block{0x00, 0x01};
            // Fills the block to exactly the modulus size. With 20 bytes of data and a size of 128
            // there are 105 bytes FF: 2 + 105 + 1 + 20 = 128. The check above guarantees at least
            // eight.
            block.insert(block.end(), size - ulDataLen - 3, 0xFF);
            block.push_back(0x00);
            append(block, ByteView(pbData, ulDataLen));
            // The decrypt command serves for signing, since both are the same private-key
            // operation once the padding is in place.
            const Answer answer =
                send(call.device(), torvex::ContainerRSADecrypt(container.low_id(), container.signing_key_id(), block));
            // A signature has the length of the modulus; an answer of another length is not passed
            // on.
            require(answer.ok() && answer.data.size() == size, SAR_OBJERR);
            // Returns without put_output, so *pulSignLen keeps the caller's value. A null
            // pbSignature does not stop here and goes on to put_output.
            if (pbSignature && *pulSignLen < size)
                return SAR_BUFFER_TOO_SMALL;
            return put_output(answer.data, pbSignature, pulSignLen);
        });
}

uint32_t SKF_RSAVerify(DEVHANDLE hDev, const RSAPUBLICKEYBLOB* pRSAPubKeyBlob, const uint8_t* pbData,
                       uint32_t ulDataLen, const uint8_t* pbSignature, uint32_t ulSignLen) {
    return exported(LogString("_SKF_RSAVerify(0x%zx, 0x%zx, 0x%zx, %d, 0x%zx, %d)", address(hDev),
                              address(pRSAPubKeyBlob), address(pbData), ulDataLen, address(pbSignature), ulSignLen),
                    SAR_OBJERR, [&](const LogFunc&) {
                        require_arguments({hDev, pbData, pbSignature, pRSAPubKeyBlob});
                        require(ulDataLen != 0 && ulDataLen <= kLongestVerifiedData, SAR_INVALIDPARAMERR);
                        limits::require_within(ulSignLen, limits::kRsaBlock);
                        require(pRSAPubKeyBlob->AlgID == SGD_RSA, SAR_INVALIDPARAMERR);
                        require(rsa_size(pRSAPubKeyBlob->BitLen), SAR_MODULUSLENERR);
                        require_device(hDev);
                        const crypto::Key key = rsa_public(*pRSAPubKeyBlob);
                        // Undoes the signature with the public key and yields the bytes that were
                        // signed, without the padding. A signature whose padding does not fit
                        // yields nothing.
                        const auto signed_bytes = crypto::rsa::recover(key.get(), {pbSignature, ulSignLen});
                        require(signed_bytes.has_value(), SAR_INDATAERR);
                        // Keeps end() - ulDataLen in the next check inside the recovered bytes.
                        require(signed_bytes->size() >= ulDataLen, SAR_INDATALENERR);
                        // The tail: a bare digest verifies against a signed DigestInfo that ends with it.
                        require(std::equal(pbData, pbData + ulDataLen, signed_bytes->end() - ulDataLen), SAR_INDATAERR);
                        return SAR_OK;
                    });
}

// Draws a new session key from the token's random numbers, enciphers it here for the recipient's
// public key and keeps it behind a handle. The container supplies the connection and must be an
// RSA one, but its own keys are not used.
uint32_t SKF_RSAExportSessionKey(HCONTAINER hContainer, uint32_t ulAlgId, const RSAPUBLICKEYBLOB* pPubKey,
                                 uint8_t* pbData, uint32_t* pulDataLen, HANDLE* phSessionKey) {
    return exported(LogString("_SKF_RSAExportSessionKey(0x%zx, 0x%x, 0x%zx, 0x%zx, 0x%zx, 0x%zx)", address(hContainer),
                              ulAlgId, address(pPubKey), address(pbData), address(pulDataLen), address(phSessionKey)),
                    SAR_OBJERR, [&](const LogFunc&) {
                        require_arguments({hContainer, pPubKey, pulDataLen, phSessionKey});
                        require(pPubKey->AlgID == SGD_RSA, SAR_KEYUSAGEERR);
                        require(rsa_size(pPubKey->BitLen), SAR_MODULUSLENERR);
                        const ContainerCall call(hContainer);
                        require(call.container().type == 1, SAR_KEYUSAGEERR);
                        const uint32_t size = pPubKey->BitLen / 8;
                        // A size query ends here, before a key is made. No handle is written, and
                        // the algorithm has not been looked at yet.
                        if (!pbData) {
                            *pulDataLen = size;
                            return SAR_OK;
                        }
                        require_block_algorithm(ulAlgId);
                        // Checked before the random numbers are fetched, so a buffer that is too
                        // small creates no key.
                        require(*pulDataLen >= size, SAR_BUFFER_TOO_SMALL);
                        auto key = fresh_session_key(call, ulAlgId);
                        require(key->keyBytes.size() == kSessionKeySize, SAR_FAIL);
                        const auto enciphered = crypto::rsa::encrypt(rsa_public(*pPubKey).get(), key->keyBytes.view());
                        // The outputs are written only past this point, so an earlier failure
                        // leaves the buffer, its length and the handle untouched.
                        require(enciphered && enciphered->size() == size, SAR_RSAENCERR);
                        std::memcpy(pbData, enciphered->data(), size);
                        *pulDataLen = size;
                        *phSessionKey = add_session_key(call.gm(), std::move(key));
                        return SAR_OK;
                    });
}

// Raw public-key operation computed here. hDev appears in the trace only, so the call also works
// without a token.
uint32_t SKF_ExtRSAPubKeyOperation(DEVHANDLE hDev, const RSAPUBLICKEYBLOB* pRSAPubKeyBlob, const uint8_t* pbInput,
                                   uint32_t ulInputLen, uint8_t* pbOutput, uint32_t* pulOutputLen) {
    return exported(
        LogString("_SKF_ExtRSAPubKeyOperation(0x%zx, 0x%zx, 0x%zx, %d, 0x%zx, 0x%zx)", address(hDev),
                  address(pRSAPubKeyBlob), address(pbInput), ulInputLen, address(pbOutput), address(pulOutputLen)),
        SAR_MEMORYERR, [&](const LogFunc&) {
            require_arguments({pRSAPubKeyBlob, pbInput, pulOutputLen});
            require(pRSAPubKeyBlob->AlgID == SGD_RSA, SAR_KEYUSAGEERR);
            require(rsa_size(pRSAPubKeyBlob->BitLen), SAR_MODULUSLENERR);
            // Nothing is padded, so the input must already be a full block: 128 bytes for a
            // 1024-bit key, 256 for 2048.
            require(ulInputLen == pRSAPubKeyBlob->BitLen / 8, SAR_INDATAERR);
            const auto result = crypto::rsa::encrypt(rsa_public(*pRSAPubKeyBlob).get(), {pbInput, ulInputLen},
                                                     crypto::rsa::Padding::kNone);
            require(result.has_value(), SAR_INDATAERR);
            return put_output(*result, pbOutput, pulOutputLen);
        });
}

// Raw private-key operation with the caller's own key, computed here; hDev is traced and not
// otherwise used.
uint32_t SKF_ExtRSAPriKeyOperation(DEVHANDLE hDev, const RSAPRIVATEKEYBLOB* pRSAPriKeyBlob, const uint8_t* pbInput,
                                   uint32_t ulInputLen, uint8_t* pbOutput, uint32_t* pulOutputLen) {
    return exported(
        LogString("0x%zx, 0x%zx, 0x%zx, %d, 0x%zx, 0x%zx", address(hDev), address(pRSAPriKeyBlob), address(pbInput),
                  ulInputLen, address(pbOutput), address(pulOutputLen)),
        SAR_MEMORYERR, [&](const LogFunc& scope) {
            require_arguments({pRSAPriKeyBlob, pbInput, pulOutputLen});
            // Comes before the test of the key size, so an input of the wrong length gives
            // SAR_INVALIDPARAMERR even when BitLen itself is not supported.
            require(ulInputLen == pRSAPriKeyBlob->BitLen / 8, SAR_INVALIDPARAMERR);
            require(pRSAPriKeyBlob->AlgID == SGD_RSA, SAR_KEYUSAGEERR);
            require(rsa_size(pRSAPriKeyBlob->BitLen), SAR_MODULUSLENERR);
            // The result is as long as the input, so the size is known before the private key is
            // even built. Both a query and a short buffer get the needed length; only the return
            // code differs.
            if (!pbOutput || *pulOutputLen < ulInputLen) {
                const bool query = !pbOutput;
                *pulOutputLen = ulInputLen;
                return query ? SAR_OK : SAR_BUFFER_TOO_SMALL;
            }
            scope.message("pRSAPriKeyBlob->AlgID = 0x%x\n", pRSAPriKeyBlob->AlgID);
            scope.message("pRSAPriKeyBlob->BitLen = %d\n", pRSAPriKeyBlob->BitLen);
            // Costs several checks of the blob's numbers on each call, and refuses a blob whose
            // parts do not belong together.
            const crypto::Key key = rsa_private(*pRSAPriKeyBlob);
            const auto result = crypto::rsa::decrypt(key.get(), {pbInput, ulInputLen}, crypto::rsa::Padding::kNone);
            require(result.has_value(), SAR_INDATAERR);
            return put_output(*result, pbOutput, pulOutputLen);
        });
}

// ---- SM2 ----

uint32_t SKF_GenECCKeyPair(HCONTAINER hContainer, uint32_t ulAlgId, ECCPUBLICKEYBLOB* pBlob) {
    // The SM2 counterpart of SKF_GenRSAKeyPair, with the same rule: the container must be empty,
    // and its id and type are set only after the token has agreed.
    return exported(
        LogString("_SKF_GenECCKeyPair(0x%zx, 0x%x, 0x%zx)", address(hContainer), ulAlgId, address(pBlob)), SAR_OBJERR,
        [&](const LogFunc&) {
            require(hContainer && pBlob && ulAlgId == SGD_SM2_1, SAR_INVALIDPARAMERR);
            const ContainerCall call(hContainer);
            Container& container = call.container();
            require(container.type == 0, SAR_OBJERR);
            require(send(call.device(), torvex::GenContainerSM2(container.low_id(), container.signing_key_id())).ok(),
                    SAR_OBJERR);
            container.signKeyId = container.signing_key_id();
            container.type = 2;
            // exportPublicKey takes this as the room in the caller's blob.
            uint32_t length = sizeof *pBlob;
            return exportPublicKey(container, call.device(), true, reinterpret_cast<uint8_t*>(pBlob), &length);
        });
}

// Same two steps as SKF_ImportRSAKeyPair, followed by a check of what the token holds afterwards.
// The envelope carries the wrapped session key, the private key enciphered under it, and the
// public key.
uint32_t SKF_ImportECCKeyPair(HCONTAINER hContainer, const ENVELOPEDKEYBLOB* pEnvelopedKeyBlob) {
    return exported(
        LogString("_SKF_ImportECCKeyPair(0x%zx, 0x%zx)", address(hContainer), address(pEnvelopedKeyBlob)),
        SAR_MEMORYERR, [&](const LogFunc&) {
            require_arguments({hContainer, pEnvelopedKeyBlob});
            const engine::Hold engine;  // before the device lock
            const ContainerCall call(hContainer);
            Container& container = call.container();
            require(container.type == 2, SAR_KEYUSAGEERR);
            const ENVELOPEDKEYBLOB& envelope = *pEnvelopedKeyBlob;
            require(envelope.ulSymmAlgID == SGD_SM1_ECB || envelope.ulSymmAlgID == SGD_SSF33_ECB, SAR_KEYUSAGEERR);
            const ECCCIPHERBLOB& wrapped = envelope.ECCCipherBlob;
            // CipherLen comes from the caller and sets the length of a view a few lines on, so it
            // has to be limited first.
            limits::require_within(wrapped.CipherLen, limits::kSm2Cipher);
            // The token expects X, Y, the enciphered text and then the hash, with coordinates of
            // 32 bytes, so the blob is put together anew rather than passed on as it lies in
            // memory.
            const Bytes token_form = concat({ByteView(wrapped.XCoordinate).last(kCoordinate),
                                             ByteView(wrapped.YCoordinate).last(kCoordinate),
                                             ByteView(wrapped.Cipher, wrapped.CipherLen), ByteView(wrapped.HASH)});
            require(import_into_token(call.device(), is_ssf33(envelope.ulSymmAlgID), 0x11, container,
                                      static_cast<uint8_t>(container.signKeyId), token_form),
                    SAR_OBJERR);
            // The enciphered private key goes first, then the 64 bytes of the public point in the
            // clear.
            const Bytes pair = concat({ByteView(envelope.cbEncryptedPriKey), point_of(envelope.PubKey)});
            // importKeyPair overwrites the id as soon as the token says yes; this copy allows
            // going back if the check below fails.
            const uint16_t kept = container.exchKeyId;
            require(importKeyPair(call.device(), container, pair), SAR_OBJERR);
            // A token may acknowledge a key pair that it did not keep: the one it holds now is asked for.
            ECCPUBLICKEYBLOB held{};
            uint32_t length = sizeof held;
            bool stands = false;
            // A Failure thrown by the export is taken as "the pair is not there". If it left the
            // function instead, the container would keep an exchange key id that nothing has
            // confirmed.
            try {
                stands = exportPublicKey(container, call.device(), false, reinterpret_cast<uint8_t*>(&held), &length) ==
                             SAR_OK &&
                         point_of(held) == point_of(envelope.PubKey);
            } catch (const Failure&) {
            }
            // Puts back the earlier id, so the container again refers to what it had before the
            // call.
            if (!stands)
                container.exchKeyId = kept;
            return stands ? SAR_OK : SAR_OBJERR;
        });
}

// Signs on the token with the container's signing key. pbData is taken as the value to sign,
// usually a digest made beforehand; it is loaded as it is and not hashed.
uint32_t SKF_ECCSignData(HCONTAINER hContainer, const uint8_t* pbData, uint32_t ulDataLen,
                         ECCSIGNATUREBLOB* pSignature) {
    return exported(LogString("_SKF_ECCSignData(0x%zx, 0x%zx, %d, 0x%zx)", address(hContainer), address(pbData),
                              ulDataLen, address(pSignature)),
                    SAR_OBJERR, [&](const LogFunc&) {
                        require(hContainer && pbData && pSignature && ulDataLen, SAR_INVALIDPARAMERR);
                        require(ulDataLen <= kLongestBody, SAR_INVALIDPARAMERR);
                        const engine::Hold engine;  // the token's hash engine holds the value to sign
                        const ContainerCall call(hContainer);
                        Container& container = call.container();
                        require(container.type == 2, SAR_KEYUSAGEERR);
                        // With a null handle the engine belongs to no one, so an unfinished digest
                        // that was using it finds itself no longer the owner. This comes before
                        // HashInit, because that command already destroys the other digest's
                        // state.
                        engine::claim(call.device().deviceName(), nullptr);
                        AbstractDev& device = call.device();
                        // Starting the engine and loading the value belong together: SetHash is
                        // sent only if HashInit succeeded, and the signing command that follows
                        // names only the container and key, taking the value from the engine.
                        require(send(device, torvex::HashInit(torvex::kHashSm3)).ok() &&
                                    send(device, torvex::SetHash({pbData, ulDataLen})).ok(),
                                SAR_OBJERR);
                        const Answer signature =
                            send(device, torvex::ContainerSM2SignData(container.low_id(), container.signing_key_id()));
                        require(signature.ok(), SAR_OBJERR);
                        // put_signature reads 64 bytes without checking, so the length must be
                        // established here.
                        require(signature.data.size() == 2 * kCoordinate, SAR_FAIL);
                        put_signature(*pSignature, signature.data);
                        return SAR_OK;
                    });
}

// Same work as SKF_ExtECCVerify, but run inside an exported() of its own, so the trace carries
// this call's name as well as the inner one.
uint32_t SKF_ECCVerify(DEVHANDLE hDev, const ECCPUBLICKEYBLOB* pECCPubKeyBlob, const uint8_t* pbData,
                       uint32_t ulDataLen, const ECCSIGNATUREBLOB* pSignature) {
    return exported(LogString("_SKF_ECCVerify(0x%zx, 0x%zx, 0x%zx, %d, 0x%zx)", address(hDev), address(pECCPubKeyBlob),
                              address(pbData), ulDataLen, address(pSignature)),
                    SAR_MEMORYERR, [&](const LogFunc&) {
                        return ext_ecc_verify(hDev, pECCPubKeyBlob, pbData, ulDataLen, pSignature);
                    });
}

uint32_t SKF_ExtECCVerify(DEVHANDLE hDev, const ECCPUBLICKEYBLOB* pECCPubKeyBlob, const uint8_t* pbData,
                          uint32_t ulDataLen, const ECCSIGNATUREBLOB* pSignature) {
    return ext_ecc_verify(hDev, pECCPubKeyBlob, pbData, ulDataLen, pSignature);
}

// Signs here with a private key that the caller supplies. Only a digest of exactly 32 bytes is
// accepted.
uint32_t SKF_ExtECCSign(DEVHANDLE hDev, const ECCPRIVATEKEYBLOB* pECCPriKeyBlob, const uint8_t* pbData,
                        uint32_t ulDataLen, ECCSIGNATUREBLOB* pSignature) {
    return exported(
        LogString("_SKF_ExtECCSign(0x%zx, 0x%zx, 0x%zx, %d, 0x%zx)", address(hDev), address(pECCPriKeyBlob),
                  address(pbData), ulDataLen, address(pSignature)),
        SAR_MEMORYERR, [&](const LogFunc&) {
            require(hDev && pECCPriKeyBlob && pbData && pSignature && ulDataLen == kCoordinate, SAR_INVALIDPARAMERR);
            require(pECCPriKeyBlob->BitLen == 256, SAR_MODULUSLENERR);
            require_device(hDev);
            const crypto::Key key = crypto::sm2::private_key(ByteView(pECCPriKeyBlob->PrivateKey).last(kCoordinate));
            // A private key that cannot be built gives an empty result and ends in the same
            // SAR_INVALIDPARAMERR as a failed signature.
            const auto signature = key ? crypto::sm2::sign_digest(key.get(), {pbData, ulDataLen}) : std::nullopt;
            require(signature && signature->size() == 2 * kCoordinate, SAR_INVALIDPARAMERR);
            put_signature(*pSignature, *signature);
            return SAR_OK;
        });
}

uint32_t SKF_ExtECCEncrypt(DEVHANDLE hDev, const ECCPUBLICKEYBLOB* pECCPubKeyBlob, const uint8_t* pbPlainText,
                           uint32_t ulPlainTextLen, ECCCIPHERBLOB* pCipherText) {
    return ext_ecc_encrypt(hDev, pECCPubKeyBlob, pbPlainText, ulPlainTextLen, pCipherText);
}

// Decrypts here with the caller's private key; the token only has to be present.
uint32_t SKF_ExtECCDecrypt(DEVHANDLE hDev, const ECCPRIVATEKEYBLOB* pECCPriKeyBlob, const ECCCIPHERBLOB* pCipherText,
                           uint8_t* pbPlainText, uint32_t* pulPlainTextLen) {
    return exported(
        LogString("_SKF_ExtECCDecrypt(0x%zx, 0x%zx, 0x%zx, 0x%zx, 0x%zx)", address(hDev), address(pECCPriKeyBlob),
                  address(pCipherText), address(pbPlainText), address(pulPlainTextLen)),
        SAR_MEMORYERR, [&](const LogFunc&) {
            require_arguments({hDev, pECCPriKeyBlob, pCipherText, pulPlainTextLen});
            require(pECCPriKeyBlob->BitLen == 256, SAR_MODULUSLENERR);
            require_device(hDev);
            // CipherLen is used below as the length of the view on the cipher text, so it is
            // limited before that. An empty cipher text is refused.
            require(pCipherText->CipherLen > 0 && pCipherText->CipherLen <= kLongestBody, SAR_INVALIDPARAMERR);
            const crypto::Key key = crypto::sm2::private_key(ByteView(pECCPriKeyBlob->PrivateKey).last(kCoordinate));
            // The parts go in as point, hash, body, an order unlike the one that
            // SKF_ImportECCKeyPair builds for the token.
            const crypto::sm2::Ciphertext parts{concat({ByteView(pCipherText->XCoordinate).last(kCoordinate),
                                                        ByteView(pCipherText->YCoordinate).last(kCoordinate)}),
                                                to_bytes(ByteView(pCipherText->HASH)),
                                                to_bytes(ByteView(pCipherText->Cipher, pCipherText->CipherLen))};
            // Not const, so that the plain text can be wiped after it has been copied out.
            auto plain = key ? crypto::sm2::decrypt(key.get(), parts) : std::nullopt;
            require(plain.has_value(), SAR_INVALIDPARAMERR);
            // Kept in a variable because the wipe must come after the copy and before the return,
            // whether or not the caller's buffer was large enough.
            const uint32_t result = put_output(*plain, pbPlainText, pulPlainTextLen);
            wipe(plain->data(), plain->size());
            return result;
        });
}

// The SM2 counterpart of SKF_RSAExportSessionKey: the token supplies the random key, the
// encryption runs here, and the key stays behind a handle.
uint32_t SKF_ECCExportSessionKey(HCONTAINER hContainer, uint32_t ulAlgId, const ECCPUBLICKEYBLOB* pPubKey,
                                 ECCCIPHERBLOB* pData, HANDLE* phSessionKey) {
    return exported(
        LogString("_SKF_ECCExportSessionKey(0x%zx, 0x%x, 0x%zxm 0x%zx, 0x%zx)", address(hContainer), ulAlgId,
                  address(pPubKey), address(pData), address(phSessionKey)),
        SAR_OBJERR, [&](const LogFunc&) {
            require_arguments({hContainer, pPubKey, pData, phSessionKey});
            require(pPubKey->BitLen == 256, SAR_MODULUSLENERR);
            const ContainerCall call(hContainer);
            require(call.container().type == 2, SAR_KEYUSAGEERR);
            // pData may not be null, so a CipherLen of 0 is what marks a size query. No key is
            // made and *phSessionKey stays unset.
            if (pData->CipherLen == 0) {
                // Reports twice the size of the key. In the real call ext_ecc_encrypt needs room
                // for only one key length and sets CipherLen to that.
                pData->CipherLen = kSessionKeySize * 2;
                return SAR_OK;
            }
            require_block_algorithm(ulAlgId);
            auto key = fresh_session_key(call, ulAlgId);
            require(key->keyBytes.size() == kSessionKeySize, SAR_OBJERR);
            // ext_ecc_encrypt is written for a device handle, so the one behind this container is
            // passed. Whatever fails in there, a Cipher field stated as too small included,
            // reaches the caller as SAR_RSAENCERR, and the new key is dropped without a handle.
            DEVHANDLE device = call.gm().handle();
            require(ext_ecc_encrypt(device, pPubKey, key->keyBytes.view().data(), kSessionKeySize, pData) == SAR_OK,
                    SAR_RSAENCERR);
            *phSessionKey = add_session_key(call.gm(), std::move(key));
            return SAR_OK;
        });
}

// The three key agreement calls from here on answer without looking at their arguments, so no
// output is written and no handle is created.
uint32_t SKF_GenerateAgreementDataWithECC(HCONTAINER, uint32_t, ECCPUBLICKEYBLOB*, const uint8_t*, uint32_t, HANDLE*) {
    return SAR_NOTSUPPORTYETERR;
}

uint32_t SKF_GenerateAgreementDataAndKeyWithECC(HCONTAINER, uint32_t, const ECCPUBLICKEYBLOB*, const ECCPUBLICKEYBLOB*,
                                                ECCPUBLICKEYBLOB*, const uint8_t*, uint32_t, const uint8_t*, uint32_t,
                                                HANDLE*) {
    return SAR_NOTSUPPORTYETERR;
}

uint32_t SKF_GenerateKeyWithECC(HANDLE, const ECCPUBLICKEYBLOB*, const ECCPUBLICKEYBLOB*, const uint8_t*, uint32_t,
                                HANDLE*) {
    return SAR_NOTSUPPORTYETERR;
}
