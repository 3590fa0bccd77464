/*
 * Exercises digests, signatures, ciphers, key import and export, containers and certificates
 * through the SKF calls, and compares the results with published vectors, the crypto module and
 * the openssl program. Most tests make a container, generate a signing pair in it and use that
 * pair to bring in or give out further keys. Cipher work goes through a handle that needs an Init
 * call before data, and the token serves one such operation at a time, which is why the tests also
 * cover threads and handles that displace one another. Commands are read from the bench log where
 * the way they are cut matters, and faults are set on the bench just before the call that should
 * meet them.
 */
#include <gmock/gmock.h>

#include <openssl/x509.h>

#include <cstring>
#include <functional>
#include <thread>

#include "crypto/cipher.h"
#include "crypto/digest.h"
#include "crypto/rsa.h"
#include "crypto/sm2.h"
#include "platform/file.h"
#include "support/home.h"
#include "support/programs.h"
#include "token_fixture.h"

using namespace token_test;
using testing::ElementsAre;

namespace {

// Serves as key and as plaintext. Enciphering it under itself gives the published SM4 example,
// 681EDF34 and so on, which the tests below expect.
const Bytes kKey = from_hex("0123456789ABCDEFFEDCBA9876543210").value();
// GM/T 0003.5: the example key, and its signature over "message digest" with the default ID.
constexpr const char* kSm2D = "3945208F7B2144B13F36E38AC6D39F95889393692860B51A42FB81EF4DF7C5B8";

// Compares structures as raw bytes, so the unused leading zeros of wide fields take part as well.
Bytes bytes_of(const void* data, size_t size) {
    return to_bytes(ByteView(static_cast<const uint8_t*>(data), size));
}

// Takes 64 bytes, X then Y, without a leading format byte. The coordinate fields are 64 bytes wide
// and hold numbers aligned to the right, so a 256-bit value goes into the last 32 and the first 32
// stay zero.
ECCPUBLICKEYBLOB sm2_blob(ByteView point) {
    ECCPUBLICKEYBLOB blob{};
    blob.BitLen = 256;
    std::memcpy(blob.XCoordinate + 32, point.data(), 32);
    std::memcpy(blob.YCoordinate + 32, point.data() + 32, 32);
    return blob;
}

// The reverse of sm2_blob: drops the zero halves and joins X and Y to 64 bytes.
Bytes point_of(const ECCPUBLICKEYBLOB& blob) {
    return concat({ByteView(blob.XCoordinate).last(32), ByteView(blob.YCoordinate).last(32)});
}

// Here too r and s sit at the right end of 64-byte fields; both arguments must hold at least 32
// bytes.
ECCSIGNATUREBLOB signature_blob(ByteView r, ByteView s) {
    ECCSIGNATUREBLOB blob{};
    std::memcpy(blob.r + 32, r.data(), 32);
    std::memcpy(blob.s + 32, s.data(), 32);
    return blob;
}

// The helpers check with EXPECT, because ASSERT returns without a value and cannot stand in a
// function that returns one. After a failure they go on, and the test may receive a null handle or
// meaningless bytes.
class Keys : public TokenTest {
protected:
    HCONTAINER container(const char* name) {
        HCONTAINER handle = nullptr;
        EXPECT_EQ(SKF_CreateContainer(app, name, &handle), SAR_OK);
        return handle;
    }

    // Without a key this is a plain digest. With one, the key and the ID go into DigestInit, and
    // the result is the value e that an SM2 signature is made over. The buffer has room for 32
    // bytes and is cut to what was reported, 20 for SHA-1.
    Bytes digest(uint32_t algorithm, ByteView data, const ECCPUBLICKEYBLOB* key = nullptr, std::string_view id = {}) {
        HANDLE hash = nullptr;
        EXPECT_EQ(SKF_DigestInit(device, algorithm, key, key ? reinterpret_cast<const uint8_t*>(id.data()) : nullptr,
                                 static_cast<uint32_t>(id.size()), &hash),
                  SAR_OK);
        Bytes value(32);
        uint32_t size = 32;
        EXPECT_EQ(SKF_Digest(hash, data.data(), static_cast<uint32_t>(data.size()), value.data(), &size), SAR_OK);
        value.resize(size);
        EXPECT_EQ(SKF_CloseHandle(hash), SAR_OK);
        return value;
    }

    /// All of a cipher run through Update in pieces of the given sizes, then Final.
    Bytes run(HANDLE key, bool encrypting, ByteView data, std::initializer_list<size_t> pieces) {
        const auto update = encrypting ? SKF_EncryptUpdate : SKF_DecryptUpdate;
        const auto finish = encrypting ? SKF_EncryptFinal : SKF_DecryptFinal;
        Bytes out;
        size_t done = 0;
        // The sizes are used in turn and start over, the last piece being cut to what is left. For
        // 100000 bytes and {1, 4097, 333, 77777} the first round takes 82208, the second 1, 4097,
        // 333 and then 13361. Empty data goes straight to Final.
        for (size_t i = 0; done < data.size(); ++i) {
            const size_t size = std::min(*(pieces.begin() + i % pieces.size()), data.size() - done);
            // An update may give out more than it was given, since bytes held back from earlier
            // pieces come out with it; hence the extra room.
            Bytes part(size + 32);
            uint32_t length = static_cast<uint32_t>(part.size());
            EXPECT_EQ(update(key, data.data() + done, static_cast<uint32_t>(size), part.data(), &length), SAR_OK);
            append(out, ByteView(part).first(length));
            done += size;
        }
        Bytes last(32);
        uint32_t length = 32;
        EXPECT_EQ(finish(key, last.data(), &length), SAR_OK);
        append(out, ByteView(last).first(length));
        return out;
    }

    // Makes the handle only. An EncryptInit or DecryptInit has to follow before data is accepted,
    // and it is that call which sets IV and padding.
    HANDLE symmetric_key(uint32_t algorithm, ByteView key = kKey) {
        HANDLE handle = nullptr;
        EXPECT_EQ(SKF_SetSymmKey(device, key.data(), algorithm, &handle), SAR_OK);
        return handle;
    }
};

}  // namespace

TEST_F(Keys, DigestsComeFromTheToken) {
    EXPECT_EQ(to_hex(digest(SGD_SM3, "abc")), "66C7F0F462EEEDD9D1F2D46BDC10E4E24167C4875CF2F7A2297DA02B8F4BA8E0");
    EXPECT_EQ(to_hex(digest(SGD_SHA1, "abc")), "A9993E364706816ABA3E25717850C26C9CD0D89D");

    bench.take_commands();
    const Bytes data(600, 'x');
    EXPECT_EQ(digest(SGD_SM3, data), crypto::digest(crypto::Hash::kSm3, data));
    // Keeps the two bytes after the command's four: the length of the piece and its first data
    // byte, 78 being the letter x.
    std::vector<std::string> pieces;
    for (const auto& command : bench.take_commands())
        if (command.bytes.starts_with("102A9080"))
            pieces.push_back(command.bytes.substr(8, 4));
    EXPECT_THAT(pieces, ElementsAre("FF78", "FF78", "5A78")) << "255, 255 and 90 bytes";

    HANDLE hash = nullptr;
    ASSERT_EQ(SKF_DigestInit(device, SGD_SM3, nullptr, nullptr, 0, &hash), SAR_OK);
    // Lets one piece through and refuses the next, so the token has hashed 255 of the 600 bytes
    // when the call fails.
    bench.control("fail-after 1 102A9080");
    EXPECT_EQ(SKF_DigestUpdate(hash, data.data(), 600), SAR_FAIL) << "the second piece was refused";
    uint8_t value[32];
    uint32_t size = sizeof value;
    // The failure stays with the handle. A Final that asked the token now could return a
    // well-formed digest of the first 255 bytes alone.
    EXPECT_EQ(SKF_DigestFinal(hash, value, &size), SAR_FAIL) << "and the digest cannot be right";
    EXPECT_EQ(SKF_CloseHandle(hash), SAR_OK);
    EXPECT_EQ(SKF_CloseHandle(hash), SAR_INVALIDHANDLEERR);

    size = 0;
    ASSERT_EQ(SKF_DigestInit(device, SGD_SHA1, nullptr, nullptr, 0, &hash), SAR_OK);
    // A null buffer only asks for the size. The answer is 32 even for SHA-1, an upper bound rather
    // than the 20 bytes that a digest call reports.
    EXPECT_EQ(SKF_DigestFinal(hash, nullptr, &size), SAR_OK);
    EXPECT_EQ(size, 32u) << "as for SM3";
    EXPECT_EQ(SKF_DigestInit(device, SGD_SHA256, nullptr, nullptr, 0, &hash), SAR_NOTSUPPORTYETERR);

    ASSERT_EQ(SKF_DigestInit(device, SGD_SHA1, nullptr, nullptr, 0, &hash), SAR_OK);
    uint8_t small[16];
    size = sizeof small;
    // The size must be checked before the data goes to the token. The call is repeated with the
    // same three bytes, and if the first attempt had already hashed them, the result would be that
    // of "abcabc".
    EXPECT_EQ(SKF_Digest(hash, reinterpret_cast<const uint8_t*>("abc"), 3, small, &size), SAR_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, 20u) << "a small buffer learns the size";
    size = sizeof value;
    ASSERT_EQ(SKF_Digest(hash, reinterpret_cast<const uint8_t*>("abc"), 3, value, &size), SAR_OK) << "nothing lost";
    EXPECT_EQ(to_hex(ByteView(value, size)), "A9993E364706816ABA3E25717850C26C9CD0D89D");
    EXPECT_EQ(SKF_CloseHandle(hash), SAR_OK);
}

TEST_F(Keys, SignaturesOfTheStandardVerify) {
    const crypto::Key key = crypto::sm2::private_key(from_hex(kSm2D).value());
    const ECCPUBLICKEYBLOB blob = sm2_blob(crypto::sm2::public_point(key.get()));
    // With a key and an ID the hash starts from Z, a digest over the ID, the curve and the public
    // key, so this is not SM3 of the message alone.
    const Bytes e = digest(SGD_SM3, "message digest", &blob, "1234567812345678");
    EXPECT_EQ(to_hex(e), "F0B43E94BA45ACCAACE692ED534382EB17E6AB5A19CE7B31F4486FDFC0D28640");

    const Bytes r = from_hex("F5A03B0648D2C4630EEAC513E1BB81A15944DA3827D5B74143AC7EACEEE720B3").value();
    Bytes s = from_hex("B1B6AA29DF212FD8763182BC0D421CA1BB9038FD1F7F42D4840B69C485BBC1AA").value();
    ECCSIGNATUREBLOB signature = signature_blob(r, s);
    EXPECT_EQ(SKF_ECCVerify(device, &blob, e.data(), 32, &signature), SAR_OK);
    // Flips the lowest bit of s: still a number in range, so the refusal has to come from the
    // curve calculation.
    s[31] ^= 1;
    signature = signature_blob(r, s);
    EXPECT_EQ(SKF_ECCVerify(device, &blob, e.data(), 32, &signature), SAR_INVALIDPARAMERR);
    // This number is n, the order of the curve's group. A valid s lies between 1 and n - 1, so n
    // itself must be refused even though it fits into 32 bytes.
    signature = signature_blob(r, from_hex("FFFFFFFEFFFFFFFFFFFFFFFFFFFFFFFF7203DF6B21C6052B53BBF40939D54123").value());
    EXPECT_EQ(SKF_ExtECCVerify(device, &blob, e.data(), 32, &signature), SAR_INVALIDPARAMERR) << "s = n";

    HANDLE hash = nullptr;
    const std::string id = "1234567812345678";
    // Five bytes arrive with a good status, where Z has 32. The length needs a check of its own,
    // as the status says nothing is wrong.
    bench.control("answer 80DB0000 0102030405");
    EXPECT_EQ(SKF_DigestInit(device, SGD_SM3, &blob, reinterpret_cast<const uint8_t*>(id.data()), 16, &hash),
              SAR_OBJERR)
        << "a Z value of the wrong length is no Z value";
}

TEST_F(Keys, TheStandardCiphertextDecrypts) {
    ECCPRIVATEKEYBLOB key{};
    key.BitLen = 256;
    std::memcpy(key.PrivateKey + 32, from_hex(kSm2D)->data(), 32);
    const Bytes c2 = from_hex("21886CA989CA9C7D58087307CA93092D651EFA").value();
    // The structure ends in a ciphertext of variable length, so the buffer gets 19 bytes beyond
    // sizeof, one for each letter of "encryption standard". The vector starts zeroed, which leaves
    // the upper halves of the coordinates zero.
    Bytes blob_bytes(sizeof(ECCCIPHERBLOB) + c2.size());
    auto* blob = reinterpret_cast<ECCCIPHERBLOB*>(blob_bytes.data());
    std::memcpy(blob->XCoordinate + 32,
                from_hex("04EBFC718E8D1798620432268E77FEB6415E2EDE0E073C0F4F640ECD2E149A73")->data(), 32);
    std::memcpy(blob->YCoordinate + 32,
                from_hex("E858F9D81E5430A57B36DAAB8F950A3C64E6EE6A63094D99283AFF767E124DF0")->data(), 32);
    std::memcpy(blob->HASH, from_hex("59983C18F809E262923C53AEC295D30383B54E39D609D160AFCB1908D0BD8766")->data(), 32);
    blob->CipherLen = static_cast<uint32_t>(c2.size());
    std::memcpy(blob->Cipher, c2.data(), c2.size());
    char plain[32] = {};
    uint32_t size = sizeof plain;
    ASSERT_EQ(SKF_ExtECCDecrypt(device, &key, blob, reinterpret_cast<uint8_t*>(plain), &size), SAR_OK);
    EXPECT_EQ(std::string(plain, size), "encryption standard");
    // The hash covers the plaintext, so one changed bit makes the decryption fail, although point
    // and ciphertext are still right.
    blob->HASH[0] ^= 1;
    EXPECT_EQ(SKF_ExtECCDecrypt(device, &key, blob, reinterpret_cast<uint8_t*>(plain), &size), SAR_INVALIDPARAMERR);
}

TEST_F(Keys, TokenSignaturesVerifyWithOpenssl) {
    const HCONTAINER rsa = container("rsa");
    RSAPUBLICKEYBLOB rsa_key{};
    ASSERT_EQ(SKF_GenRSAKeyPair(rsa, 2048, &rsa_key), SAR_OK);
    // The DigestInfo of PKCS #1: a prefix of 19 bytes that names SHA-256, then the 32-byte digest,
    // 51 bytes together. SKF_RSASignData pads this input but does not hash it, so the caller has
    // to build it.
    const Bytes digest_info = concat({from_hex("3031300D060960864801650304020105000420").value(),
                                      crypto::digest(crypto::Hash::kSha256, "contract")});
    bench.take_commands();
    Bytes rsa_signature(256);
    uint32_t size = 256;
    ASSERT_EQ(SKF_RSASignData(rsa, digest_info.data(), static_cast<uint32_t>(digest_info.size()), rsa_signature.data(),
                              &size),
              SAR_OK);
    EXPECT_EQ(size, 256u);
    std::vector<std::string> private_operations;
    for (const auto& command : bench.take_commands())
        if (command.bytes.starts_with("002A8086"))
            private_operations.push_back(command.bytes.substr(0, 20));
    // A single entry in the list also shows that one private-key operation made the signature,
    // with no second attempt.
    EXPECT_THAT(private_operations, ElementsAre("002A8086"
                                                "0104"
                                                "82"
                                                "01"
                                                "11"
                                                "21"));
    EXPECT_EQ(SKF_RSAVerify(device, &rsa_key, digest_info.data(), static_cast<uint32_t>(digest_info.size()),
                            rsa_signature.data(), size),
              SAR_OK);
    // Skips the 19 bytes of the prefix and passes the 32 of the digest; both forms are accepted
    // for the same signature.
    EXPECT_EQ(SKF_RSAVerify(device, &rsa_key, digest_info.data() + 19, 32, rsa_signature.data(), size), SAR_OK)
        << "the digest alone: its tail";

    const HCONTAINER sm2 = container("sm2");
    ECCPUBLICKEYBLOB sm2_key{};
    ASSERT_EQ(SKF_GenECCKeyPair(sm2, SGD_SM2_1, &sm2_key), SAR_OK);
    uint32_t type = 0;
    ASSERT_EQ(SKF_GetContainerType(sm2, &type), SAR_OK);
    // Type 2 is a container with an SM2 pair.
    EXPECT_EQ(type, 2u);
    // Computed here and not by the token, so the check does not rest on the token's own digest.
    const Bytes e = crypto::sm2::message_digest(point_of(sm2_key), "contract");
    ECCSIGNATUREBLOB signature{};
    ASSERT_EQ(SKF_ECCSignData(sm2, e.data(), 32, &signature), SAR_OK);
    EXPECT_EQ(SKF_ECCVerify(device, &sm2_key, e.data(), 32, &signature), SAR_OK);

    // openssl checks both, from their public keys in PEM.
    const platform::Path folder = support::home();
    const crypto::Key sm2_public = crypto::sm2::public_key(point_of(sm2_key));
    const crypto::Key rsa_public = crypto::rsa::public_key(ByteView(rsa_key.Modulus), ByteView(rsa_key.PublicExponent));
    // Writes the public key as DER SubjectPublicKeyInfo, which the -keyform DER option below makes
    // openssl read. A failed ASSERT leaves only this lambda; the test goes on, and the openssl
    // check then reports the missing file.
    const auto write_pem = [&](const char* name, EVP_PKEY* key) {
        const auto der = crypto::to_der(key, i2d_PUBKEY);
        ASSERT_TRUE(platform::replace_file(folder / name, der));
    };
    write_pem("sm2.der", sm2_public.get());
    write_pem("rsa.der", rsa_public.get());
    ASSERT_TRUE(platform::replace_file(folder / "contract", "contract"));
    // The blob holds r and s as two bare numbers, while openssl expects them as a DER sequence, so
    // they are cut to 32 bytes each and converted.
    ASSERT_TRUE(platform::replace_file(
        folder / "sm2.sig",
        crypto::sm2::signature_to_der(concat({ByteView(signature.r).last(32), ByteView(signature.s).last(32)}))));
    ASSERT_TRUE(platform::replace_file(folder / "rsa.sig", rsa_signature));
    // The distid must be the ID that went into message_digest above. With another one openssl
    // computes a different Z, and a good signature fails.
    const auto sm2_check =
        support::run({"openssl", "dgst", "-sm3", "-verify", folder / "sm2.der", "-keyform", "DER", "-sigopt",
                      "distid:1234567812345678", "-signature", folder / "sm2.sig", folder / "contract"});
    EXPECT_EQ(sm2_check.output, "Verified OK\n") << sm2_check.errors;
    const auto rsa_check = support::run({"openssl", "dgst", "-sha256", "-verify", folder / "rsa.der", "-keyform", "DER",
                                         "-signature", folder / "rsa.sig", folder / "contract"});
    EXPECT_EQ(rsa_check.output, "Verified OK\n") << rsa_check.errors;

    // Ends the login without closing the application: the container handle stays valid, and it is
    // the private key that can no longer be used.
    ASSERT_EQ(SKF_ClearSecureState(app), SAR_OK);
    EXPECT_EQ(SKF_ECCSignData(sm2, e.data(), 32, &signature), SAR_OBJERR) << "logged out";
}

TEST_F(Keys, TheTokenCiphersStandInForSm1) {
    // SM1 runs on the token only; the simulated token plays it with SM4.
    const HANDLE key = symmetric_key(SGD_SM1_ECB);
    BLOCKCIPHERPARAM padded{};
    // Padding type 1 fills up to the next whole block and adds a full block when the data already
    // ends on one, so the 16 bytes below become 32.
    padded.PaddingType = 1;
    ASSERT_EQ(SKF_EncryptInit(key, padded), SAR_OK);
    Bytes out(32);
    uint32_t size = 32;
    ASSERT_EQ(SKF_Encrypt(key, kKey.data(), 16, out.data(), &size), SAR_OK);
    // The first line is the published SM4 example; the second is the enciphered padding block,
    // sixteen bytes of value 16.
    EXPECT_EQ(to_hex(ByteView(out).first(size)),
              "681EDF34D206965E86B3E94F536E4246"
              "002A8A4EFA863CCAD024AC0300BB40D2");

    ASSERT_EQ(SKF_DecryptInit(key, padded), SAR_OK);
    Bytes plain(32);
    uint32_t plain_size = 32;
    ASSERT_EQ(SKF_Decrypt(key, out.data(), size, plain.data(), &plain_size), SAR_OK);
    EXPECT_EQ(to_hex(ByteView(plain).first(plain_size)), to_hex(kKey));

    ASSERT_EQ(SKF_EncryptInit(key, padded), SAR_OK);
    uint32_t estimate = 0;
    // With a null output this only estimates: whole blocks in the input plus one, so 20 bytes give
    // 16 + 16 = 32 and 32 bytes give 48. No data is taken in, as the run below shows: it still
    // gives 32 for its own 20 bytes.
    EXPECT_EQ(SKF_EncryptUpdate(key, kKey.data(), 20, nullptr, &estimate), SAR_OK);
    EXPECT_EQ(estimate, 32u);
    EXPECT_EQ(SKF_EncryptUpdate(key, kKey.data(), 32, nullptr, &estimate), SAR_OK);
    EXPECT_EQ(estimate, 48u);
    EXPECT_EQ(run(key, true, Bytes(20, 1), {20}).size(), 32u) << "16 bytes now, 4 held and padded by 12";
    BLOCKCIPHERPARAM bare{};
    ASSERT_EQ(SKF_EncryptInit(key, bare), SAR_OK);
    size = 32;
    // Without padding, 20 bytes cannot end on a block. The handle survives the refusal with
    // nothing held: the update below goes on without a new Init and starts from an empty state.
    EXPECT_EQ(SKF_Encrypt(key, kKey.data(), 20, out.data(), &size), SAR_INDATAERR);
    uint32_t held = 99;
    uint8_t piece[32];
    uint32_t piece_size = sizeof piece;
    ASSERT_EQ(SKF_EncryptUpdate(key, kKey.data(), 16, piece, &piece_size), SAR_OK);
    EXPECT_EQ(piece_size, 0u) << "encryption always holds the last block back";
    // A Final with a null buffer or too small a one must not finish the operation. The block stays
    // held through both calls, and the third Final still delivers it.
    EXPECT_EQ(SKF_EncryptFinal(key, nullptr, &held), SAR_OK);
    EXPECT_EQ(held, 16u) << "the size query tells what is held";
    uint8_t tiny[8];
    uint32_t tiny_size = sizeof tiny;
    EXPECT_EQ(SKF_EncryptFinal(key, tiny, &tiny_size), SAR_BUFFER_TOO_SMALL);
    EXPECT_EQ(tiny_size, 16u) << "and tells the size it needs";
    piece_size = sizeof piece;
    ASSERT_EQ(SKF_EncryptFinal(key, piece, &piece_size), SAR_OK) << "nothing was lost";
    EXPECT_EQ(piece_size, 16u);
    EXPECT_EQ(to_hex(ByteView(piece, 16)), "681EDF34D206965E86B3E94F536E4246");
    EXPECT_EQ(SKF_CloseHandle(key), SAR_OK);
}

TEST_F(Keys, CbcRunsInPiecesAsOpensslDoes) {
    Bytes data(100000);
    // Repeats after 256 bytes, so blocks recur in the plaintext, but chaining makes each
    // ciphertext block depend on those before it. A lost or swapped piece therefore spoils what
    // follows.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 31 + 7);
    const Bytes iv = from_hex("000102030405060708090A0B0C0D0E0F").value();
    const HANDLE key = symmetric_key(SGD_SM1_CBC);
    BLOCKCIPHERPARAM param{};
    std::memcpy(param.IV, iv.data(), iv.size());
    param.IVLen = 16;
    param.PaddingType = 1;
    ASSERT_EQ(SKF_EncryptInit(key, param), SAR_OK);
    // Pieces of 1, 4097 and 333 bytes end inside a block, so the remainder has to be carried over,
    // and the chaining value must pass from one command to the next.
    const Bytes enciphered = run(key, true, data, {1, 4097, 333, 77777});

    const platform::Path plain_file = support::home() / "plain";
    ASSERT_TRUE(platform::replace_file(plain_file, data));
    // openssl pads in the same way by default. 100000 is 6250 whole blocks, so both sides add a
    // full one and give 100016 bytes.
    const auto openssl = support::run({"openssl", "enc", "-sm4-cbc", "-K", to_hex(kKey), "-iv", to_hex(iv), "-in",
                                       plain_file, "-out", support::home() / "enciphered"});
    ASSERT_EQ(openssl.status, 0) << openssl.errors;
    EXPECT_EQ(enciphered, platform::read_file(support::home() / "enciphered").value());

    ASSERT_EQ(SKF_DecryptInit(key, param), SAR_OK);
    // Neither 5000 nor 17 is a multiple of 16, so decryption too has to put blocks together across
    // calls. The padding is gone from the result, or it would be 16 bytes longer than the data.
    EXPECT_EQ(run(key, false, enciphered, {5000, 17}), data);
}

TEST_F(Keys, AHandleWhoseEngineWasTakenFails) {
    const HANDLE first = symmetric_key(SGD_SM1_ECB);
    const HANDLE second = symmetric_key(SGD_SSF33_ECB);
    BLOCKCIPHERPARAM bare{};
    ASSERT_EQ(SKF_EncryptInit(first, bare), SAR_OK);
    // This Init loads the second key into the token's cipher engine and so displaces the first.
    ASSERT_EQ(SKF_EncryptInit(second, bare), SAR_OK) << "the same thread holds the bulk lock already";
    uint8_t out[32];
    uint32_t size = sizeof out;
    // The first handle must notice that the engine is no longer its own. Otherwise it would return
    // the data enciphered under the second key, with a good status.
    EXPECT_EQ(SKF_Encrypt(first, kKey.data(), 16, out, &size), SAR_FAIL);
    size = sizeof out;
    EXPECT_EQ(SKF_Encrypt(second, kKey.data(), 16, out, &size), SAR_OK);
    Bytes key = kKey;
    for (uint8_t& byte : key)
        byte ^= 0x33;
    EXPECT_EQ(to_hex(ByteView(out, size)), to_hex(crypto::encrypt({crypto::Cipher::kSm4, key, {}}, kKey).value()))
        << "SSF33 is played by SM4 under the key XOR 33";
}

TEST_F(Keys, AFailedBulkStepLetsOthersIn) {
    // Another thread waits up to 20 s for the bulk lock, and then gives up.
    const auto another_hashes = [&] {
        // Written in the other thread and read after join, so it needs no lock. The value set here
        // stands if the thread leaves it alone.
        uint32_t result = SAR_FAIL;
        std::thread([&] {
            HANDLE hash = nullptr;
            result = SKF_DigestInit(device, SGD_SM3, nullptr, nullptr, 0, &hash);
            if (result != SAR_OK)
                return;
            uint8_t value[32];
            uint32_t size = sizeof value;
            result = SKF_Digest(hash, kKey.data(), 16, value, &size);
            // Closed in the thread that made it, since a handle is refused when another thread
            // closes it.
            SKF_CloseHandle(hash);
        }).join();
        return result;
    };
    BLOCKCIPHERPARAM bare{}, padded{};
    padded.PaddingType = 1;
    uint8_t out[64];
    uint32_t size = sizeof out;
    const Bytes data(32, 0x5A);
    HANDLE hash = nullptr;  // closing lets the lock go too, so it is closed after the other thread tried
    // Each call overwrites size with its output length, so the room is set anew for each. After
    // the update of 10 bytes below it would be 0, and the Final would complain about the buffer
    // before reaching the token.
    const auto sized = [&] {
        size = sizeof out;
        return &size;
    };
    // The steps function runs the calls that lead up to the failure, checks them itself and
    // returns the status of the last one, which is compared with code.
    struct Case {
        const char* name;
        const char* refused;  ///< a command that the token refuses first, or none
        std::function<uint32_t(HANDLE)> steps;
        uint32_t code;
    };
    // Where refused is null, the call fails on the data alone: 20 bytes are not a whole number of
    // blocks. In the others the token turns down a command, and each kind of call has its own way
    // out, on which the lock has to be released.
    const Case cases[] = {
        {"one-shot encryption of part of a block, unpadded", nullptr,
         [&](HANDLE key) {
             EXPECT_EQ(SKF_EncryptInit(key, bare), SAR_OK);
             return SKF_Encrypt(key, data.data(), 20, out, sized());
         },
         SAR_INDATAERR},
        {"one-shot encryption that the token refuses", "474D4B02",
         [&](HANDLE key) {
             EXPECT_EQ(SKF_EncryptInit(key, padded), SAR_OK);
             return SKF_Encrypt(key, data.data(), 32, out, sized());
         },
         SAR_FAIL},
        {"one-shot decryption of part of a block", nullptr,
         [&](HANDLE key) {
             EXPECT_EQ(SKF_DecryptInit(key, padded), SAR_OK);
             return SKF_Decrypt(key, data.data(), 20, out, sized());
         },
         SAR_INDATAERR},
        {"update that the token refuses", "474D4B02",
         [&](HANDLE key) {
             EXPECT_EQ(SKF_EncryptInit(key, padded), SAR_OK);
             return SKF_EncryptUpdate(key, data.data(), 32, out, sized());
         },
         SAR_FAIL},
        {"final that the token refuses", "474D4B02",
         [&](HANDLE key) {
             EXPECT_EQ(SKF_EncryptInit(key, padded), SAR_OK);
             // Ten bytes make no block, so they are only held. The refused command is therefore
             // first sent by the Final, which is the step this case is about.
             EXPECT_EQ(SKF_EncryptUpdate(key, data.data(), 10, out, sized()), SAR_OK);
             return SKF_EncryptFinal(key, out, sized());
         },
         SAR_FAIL},
        {"digest whose piece the token refuses", "102A9080",
         [&](HANDLE) {
             EXPECT_EQ(SKF_DigestInit(device, SGD_SM3, nullptr, nullptr, 0, &hash), SAR_OK);
             return SKF_DigestUpdate(hash, data.data(), 32);
         },
         SAR_FAIL},
    };
    for (const Case& c : cases) {
        const HANDLE key = symmetric_key(SGD_SM1_ECB);
        if (c.refused)
            bench.control(std::string("fail ") + c.refused);
        EXPECT_EQ(c.steps(key), c.code) << c.name;
        // The key and, in the last case, the hash are still open here. The lock must have been
        // released by the failed call itself, not by the closing that follows.
        EXPECT_EQ(another_hashes(), SAR_OK) << c.name;
        EXPECT_EQ(SKF_CloseHandle(key), SAR_OK);
        if (hash) {
            // Sets hash back to null while closing it, so a case that makes no hash does not close
            // an old one again.
            EXPECT_EQ(SKF_CloseHandle(std::exchange(hash, nullptr)), SAR_OK);
        }
    }
}

TEST_F(Keys, OnlyTheThreadThatMadeAKeyOrHashClosesIt) {
    const HANDLE key = symmetric_key(SGD_SM1_ECB);
    HANDLE hash = nullptr;
    ASSERT_EQ(SKF_DigestInit(device, SGD_SM3, nullptr, nullptr, 0, &hash), SAR_OK);
    // Handles belong to the thread that made them. Elsewhere they look invalid and stay open,
    // which the calls after join confirm.
    std::thread([&] {
        EXPECT_EQ(SKF_CloseHandle(key), SAR_INVALIDHANDLEERR);
        EXPECT_EQ(SKF_CloseHandle(hash), SAR_INVALIDHANDLEERR);
    }).join();
    EXPECT_EQ(SKF_CloseHandle(key), SAR_OK) << "it stayed open for its own thread";
    EXPECT_EQ(SKF_CloseHandle(hash), SAR_OK);
    EXPECT_EQ(SKF_CloseHandle(app), SAR_INVALIDHANDLEERR) << "applications close otherwise";
    uint32_t size = 0;
    EXPECT_EQ(SKF_EnumFiles(app, nullptr, &size), SAR_OK) << "and this one is still open";
}

TEST_F(Keys, SessionKeysTravelInEnvelopes) {
    const HCONTAINER sm2 = container("sm2");
    // The signing pair has to come first: the key that protects an envelope is itself enciphered
    // to the container's signing key.
    ECCPUBLICKEYBLOB signing{};
    ASSERT_EQ(SKF_GenECCKeyPair(sm2, SGD_SM2_1, &signing), SAR_OK);

    // An exchange key pair made here, wrapped for the token as a key-management system does.
    const crypto::Key exchange = crypto::sm2::generate();
    const Bytes session = from_hex("00112233445566778899AABBCCDDEEFF").value();
    // Enciphers the session key to the token's public signing key; opening it takes the private
    // key, which is on the token.
    const auto wrapped = crypto::sm2::encrypt(crypto::sm2::public_key(point_of(signing)).get(), session);
    ASSERT_TRUE(wrapped);
    // The envelope ends in the enciphered session key, so 16 bytes are added to the size of the
    // structure.
    Bytes envelope_bytes(sizeof(ENVELOPEDKEYBLOB) + 16);
    auto* envelope = reinterpret_cast<ENVELOPEDKEYBLOB*>(envelope_bytes.data());
    envelope->Version = 1;
    envelope->ulSymmAlgID = SGD_SM1_ECB;
    envelope->ulBits = 256;
    // The private key field is 64 bytes wide with the number at its right end, so 32 zeros go in
    // front and the whole 64 bytes, four blocks, are enciphered.
    const Bytes private_part = concat({Bytes(32, 0), crypto::sm2::private_number(exchange.get()).view()});
    // The envelope names SM1, but SM4 is used, since the simulated token plays SM1 with it. No
    // padding is asked for, so 64 bytes stay 64.
    const Bytes enciphered_private = crypto::encrypt({crypto::Cipher::kSm4, session, {}}, private_part).value();
    std::memcpy(envelope->cbEncryptedPriKey, enciphered_private.data(), 64);
    envelope->PubKey = sm2_blob(crypto::sm2::public_point(exchange.get()));
    ECCCIPHERBLOB& blob = envelope->ECCCipherBlob;
    std::memcpy(blob.XCoordinate + 32, wrapped->point.data(), 32);
    std::memcpy(blob.YCoordinate + 32, wrapped->point.data() + 32, 32);
    std::memcpy(blob.HASH, wrapped->hash.data(), 32);
    blob.CipherLen = 16;
    std::memcpy(blob.Cipher, wrapped->body.data(), 16);
    // A token that acknowledges the key pair and keeps none.
    bench.control("ignore 80D4");
    // The good status is not enough: the call must find out that the key pair is not there. The
    // same envelope then works, so the failed attempt left the container usable.
    EXPECT_EQ(SKF_ImportECCKeyPair(sm2, envelope), SAR_OBJERR);
    ASSERT_EQ(SKF_ImportECCKeyPair(sm2, envelope), SAR_OK);

    // 132 bytes are the length field of 4 and two coordinates of 64. The 0 asks for the exchange
    // key, where other calls in these tests pass 1 for the signing key.
    uint8_t exported[132];
    uint32_t exported_size = sizeof exported;
    ASSERT_EQ(SKF_ExportPublicKey(sm2, 0, exported, &exported_size), SAR_OK);
    EXPECT_EQ(bytes_of(exported, exported_size), bytes_of(&envelope->PubKey, sizeof envelope->PubKey));

    // A session key wrapped to the imported exchange key decrypts on the token.
    const Bytes second = from_hex("FFEEDDCCBBAA99887766554433221100").value();
    const auto to_exchange = crypto::sm2::encrypt(exchange.get(), second);
    Bytes wrapped_bytes(sizeof(ECCCIPHERBLOB) + 16);
    auto* wrapped_blob = reinterpret_cast<ECCCIPHERBLOB*>(wrapped_bytes.data());
    std::memcpy(wrapped_blob->XCoordinate + 32, to_exchange->point.data(), 32);
    std::memcpy(wrapped_blob->YCoordinate + 32, to_exchange->point.data() + 32, 32);
    std::memcpy(wrapped_blob->HASH, to_exchange->hash.data(), 32);
    wrapped_blob->CipherLen = 16;
    std::memcpy(wrapped_blob->Cipher, to_exchange->body.data(), 16);
    HANDLE key = nullptr;
    ASSERT_EQ(
        SKF_ImportSessionKey(sm2, SGD_SM1_ECB, wrapped_bytes.data(), static_cast<uint32_t>(wrapped_bytes.size()), &key),
        SAR_OK);
    BLOCKCIPHERPARAM bare{};
    ASSERT_EQ(SKF_EncryptInit(key, bare), SAR_OK);
    uint8_t out[16];
    uint32_t size = sizeof out;
    ASSERT_EQ(SKF_Encrypt(key, kKey.data(), 16, out, &size), SAR_OK);
    // The token's output equals SM4 under the session key as known here, so the key reached the
    // token unchanged through the exchange pair.
    EXPECT_EQ(bytes_of(out, size), crypto::encrypt({crypto::Cipher::kSm4, second, {}}, kKey).value());

    // The token holds one imported key: the next import takes its place, and the first handle has none left.
    const Bytes third = from_hex("0F1E2D3C4B5A69788796A5B4C3D2E1F0").value();
    const auto to_exchange_again = crypto::sm2::encrypt(exchange.get(), third);
    // Reuses the buffer of the first wrapping; CipherLen is still 16 and the upper halves of the
    // coordinates are still zero.
    std::memcpy(wrapped_blob->XCoordinate + 32, to_exchange_again->point.data(), 32);
    std::memcpy(wrapped_blob->YCoordinate + 32, to_exchange_again->point.data() + 32, 32);
    std::memcpy(wrapped_blob->HASH, to_exchange_again->hash.data(), 32);
    std::memcpy(wrapped_blob->Cipher, to_exchange_again->body.data(), 16);
    HANDLE later = nullptr;
    ASSERT_EQ(SKF_ImportSessionKey(sm2, SGD_SM1_ECB, wrapped_bytes.data(), static_cast<uint32_t>(wrapped_bytes.size()),
                                   &later),
              SAR_OK);
    // The older handle has to fail here. If it started, it would encipher under the third key
    // while its owner believes in the second.
    EXPECT_EQ(SKF_EncryptInit(key, bare), SAR_FAIL) << "its key is gone from the token";
    ASSERT_EQ(SKF_EncryptInit(later, bare), SAR_OK);
    size = sizeof out;
    ASSERT_EQ(SKF_Encrypt(later, kKey.data(), 16, out, &size), SAR_OK);
    EXPECT_EQ(bytes_of(out, size), crypto::encrypt({crypto::Cipher::kSm4, third, {}}, kKey).value());
    EXPECT_EQ(SKF_CloseHandle(key), SAR_OK);
    EXPECT_EQ(SKF_CloseHandle(later), SAR_OK);

    // The stated total of 2000 would have room for a body of 417 bytes, so the refusal comes from
    // the length field itself.
    wrapped_blob->CipherLen = 417;
    EXPECT_EQ(SKF_ImportSessionKey(sm2, SGD_SM1_ECB, wrapped_bytes.data(), 2000, &key), SAR_INVALIDPARAMERR);
}

TEST_F(Keys, CertificatesAreStoredBesideTheirContainer) {
    const HCONTAINER sm2 = container("signer");
    ECCPUBLICKEYBLOB key{};
    ASSERT_EQ(SKF_GenECCKeyPair(sm2, SGD_SM2_1, &key), SAR_OK);
    Bytes certificate(1000);
    for (size_t i = 0; i < certificate.size(); ++i)
        certificate[i] = static_cast<uint8_t>(i);
    bench.take_commands();
    ASSERT_EQ(SKF_ImportCertificate(sm2, 1, certificate.data(), 1000), SAR_OK);
    std::vector<std::string> writes;
    std::string created, header;
    for (const auto& command : bench.take_commands()) {
        // After five bytes of command and length come the file's id and size in two bytes each:
        // 0300, and 04B0 for 1200, which is 200 more than the certificate has.
        if (command.bytes.starts_with("84E0020017"))
            created = command.bytes.substr(10, 10);
        if (command.bytes.starts_with("00D60000"))
            header = command.bytes;
        if (command.bytes.starts_with("00D6"))
            writes.push_back(command.bytes.substr(4, 4) + " " +
                             command.bytes.substr(command.bytes[9] == '0' ? 12 : 10, 6));
    }
    EXPECT_EQ(created, "030004B008") << "file 0300 of 1200 bytes";
    // One write for the length and five for the content, 200 bytes each.
    ASSERT_EQ(writes.size(), 6u);
    EXPECT_THAT(header, testing::StartsWith("00D6000005"
                                            "020119"
                                            "03E8"))
        << "the length first";
    EXPECT_EQ(writes[0], "0000 020119");
    // The content starts behind the two bytes of length and goes on in steps of 200: 2, 202, 402,
    // 602 and 802, which in hex are 0002, 00CA, 0192, 025A and 0322.
    EXPECT_THAT(std::vector(writes.begin() + 1, writes.end()),
                ElementsAre("0002 020119", "00CA 020119", "0192 020119", "025A 020119", "0322 020119"));

    Bytes exported(1000);
    uint32_t size = 0;
    // The size query leaves 1000 in size, and the next call takes that as the room it has.
    ASSERT_EQ(SKF_ExportCertificate(sm2, 1, nullptr, &size), SAR_OK);
    EXPECT_EQ(size, 1000u);
    ASSERT_EQ(SKF_ExportCertificate(sm2, 1, exported.data(), &size), SAR_OK);
    EXPECT_EQ(exported, certificate);
    // The 0 asks for the exchange certificate. Only the signing one was stored, and it must not be
    // returned in its place.
    EXPECT_EQ(SKF_ExportCertificate(sm2, 0, exported.data(), &size), SAR_FILE_NOT_EXIST);

    // Another connection finds it through the token alone.
    DEVHANDLE other = nullptr;
    HAPPLICATION other_app = nullptr;
    HCONTAINER found = nullptr;
    ASSERT_EQ(SKF_ConnectDev(bench.name().c_str(), &other), SAR_OK);
    ASSERT_EQ(SKF_OpenApplication(other, "app", &other_app), SAR_OK);
    ASSERT_EQ(SKF_OpenContainer(other_app, "signer", &found), SAR_OK);
    size = 1000;
    ASSERT_EQ(SKF_ExportCertificate(found, 1, exported.data(), &size), SAR_OK);
    EXPECT_EQ(exported, certificate);
    SKF_DisConnectDev(other);

    const HCONTAINER empty = container("empty");
    EXPECT_EQ(SKF_ImportCertificate(empty, 1, certificate.data(), 1000), SAR_KEYUSAGEERR) << "no key, no file";
    // With 200 bytes on top, as for the file above, this would need 65536, one more than the two
    // size bytes can express.
    EXPECT_EQ(SKF_ImportCertificate(sm2, 1, certificate.data(), 65336), SAR_INDATALENERR);

    // A replacement that fails at any step keeps the certificate there was, here and on the token.
    const Bytes replacement(900, 0xC3);
    // Both names are bare pointers, so the text they point to has to outlive the table.
    struct Failing {
        const char* name;
        const char* control;
        uint32_t code;
    };
    std::vector<Failing> failures = {
        {"the token is full", "answer 80350000 0505", SAR_REACH_MAX_CONTAINER_COUNT},
        {"the new file is refused", "fail 84E0020017", SAR_FAIL},
        {"a piece of the new one is refused", "fail-after 3 00D6", SAR_WRITEFILEERR},
        {"the old file will not go", "fail 84EE0200", SAR_WRITEFILEERR},
        {"the old file is said to go, and stays", "ignore 84EE0200", SAR_WRITEFILEERR},
    };
    // A token that acknowledges a write that it did not make: the length, or any of the five pieces.
    std::vector<std::string> lies;
    // 900 bytes also take six writes: the length, four pieces of 200 and one of 100. Each is
    // dropped once.
    for (int write = 0; write < 6; ++write)
        lies.push_back("ignore-after " + std::to_string(write) + " 00D6");
    // A loop of its own, after lies is complete. Adding a string can move those already in the
    // vector, and a pointer taken earlier from c_str() would then dangle.
    for (const std::string& lie : lies)
        failures.push_back({lie.c_str(), lie.c_str(), SAR_WRITEFILEERR});
    for (const Failing& failure : failures) {
        bench.control(failure.control);
        EXPECT_EQ(SKF_ImportCertificate(sm2, 1, replacement.data(), 900), failure.code) << failure.name;
        // The room is given afresh, as size also carries results. This look goes through the
        // handle that saw the failure, the one below through a new connection, which knows only
        // what the token holds.
        size = 1000;
        ASSERT_EQ(SKF_ExportCertificate(sm2, 1, exported.data(), &size), SAR_OK) << failure.name;
        EXPECT_EQ(exported, certificate) << failure.name;
        ASSERT_EQ(SKF_ConnectDev(bench.name().c_str(), &other), SAR_OK);
        ASSERT_EQ(SKF_OpenApplication(other, "app", &other_app), SAR_OK);
        ASSERT_EQ(SKF_OpenContainer(other_app, "signer", &found), SAR_OK);
        size = 1000;
        ASSERT_EQ(SKF_ExportCertificate(found, 1, exported.data(), &size), SAR_OK) << failure.name << ", elsewhere";
        EXPECT_EQ(exported, certificate) << failure.name << ", elsewhere";
        SKF_DisConnectDev(other);
    }
    // Works after eleven failed attempts, so none of them left a file or a record that stands in
    // the way.
    ASSERT_EQ(SKF_ImportCertificate(sm2, 1, replacement.data(), 900), SAR_OK);
    size = 1000;
    ASSERT_EQ(SKF_ExportCertificate(sm2, 1, exported.data(), &size), SAR_OK);
    EXPECT_EQ(Bytes(exported.begin(), exported.begin() + size), replacement) << "and one that works replaces it";
}

TEST_F(Keys, ContainerHandlesGoStaleWithTheirContainer) {
    const HCONTAINER first = container("first");
    EXPECT_EQ(SKF_CreateContainer(app, "first", nullptr), SAR_INVALIDPARAMERR);
    HCONTAINER twin = nullptr;
    EXPECT_EQ(SKF_CreateContainer(app, "first", &twin), SAR_FILE_ALREADY_EXIST);
    EXPECT_EQ(SKF_CreateContainer(app, std::string(65, 'c').c_str(), &twin), SAR_NAMELENERR);
    container(std::string(64, 'c').c_str());
    uint32_t size = 0;
    ASSERT_EQ(SKF_EnumContainer(app, nullptr, &size), SAR_OK);
    // "first" and its zero make 6, the name of 64 letters and its zero 65, and one zero ends the
    // list: 72.
    EXPECT_EQ(size, 6u + 65u + 1u);

    // Deletes by name while the handle is open, and the handle has to become invalid although
    // nobody closed it.
    ASSERT_EQ(SKF_DeleteContainer(app, "first"), SAR_OK);
    uint32_t type = 0;
    EXPECT_EQ(SKF_GetContainerType(first, &type), SAR_INVALIDHANDLEERR);
    EXPECT_EQ(SKF_CloseContainer(first), SAR_INVALIDHANDLEERR);
    ECCPUBLICKEYBLOB key{};
    EXPECT_EQ(SKF_GenECCKeyPair(first, SGD_SM2_1, &key), SAR_INVALIDHANDLEERR);
    const HCONTAINER second = container("second");
    SKF_CloseApplication(app);
    // The container was not closed itself; its handle ends together with the application it was
    // opened in.
    EXPECT_EQ(SKF_GetContainerType(second, &type), SAR_INVALIDHANDLEERR) << "its application is closed";
    app = nullptr;
}

TEST_F(Keys, AContainerHandleNamesOneContainerForItsLife) {
    const HCONTAINER mine = container("victim");
    ECCPUBLICKEYBLOB victim_key{};
    ASSERT_EQ(SKF_GenECCKeyPair(mine, SGD_SM2_1, &victim_key), SAR_OK);
    // A second handle to the same application, logged in separately, so that it can hold the
    // container while the first one deletes it.
    const HAPPLICATION other = open_app();
    ASSERT_EQ(SKF_VerifyPIN(other, USER_TYPE, kUserPin, nullptr), SAR_OK);
    HCONTAINER theirs = nullptr;
    ASSERT_EQ(SKF_OpenContainer(other, "victim", &theirs), SAR_OK);

    // Deleted through one handle, and its id given to another container with a key of its own.
    ASSERT_EQ(SKF_DeleteContainer(app, "victim"), SAR_OK);
    const HCONTAINER fresh = container("fresh");
    ECCPUBLICKEYBLOB fresh_key{};
    ASSERT_EQ(SKF_GenECCKeyPair(fresh, SGD_SM2_1, &fresh_key), SAR_OK);
    EXPECT_NE(fresh, mine) << "a handle is never given twice";
    const Bytes e(32, 0x42);
    // One handle belongs to the application that deleted the container and the other does not. The
    // second would sign with the key of "fresh" if it went by the container's id alone.
    for (const HCONTAINER stale : {mine, theirs}) {
        uint8_t blob[132];
        uint32_t size = sizeof blob;
        EXPECT_EQ(SKF_ExportPublicKey(stale, 1, blob, &size), SAR_INVALIDHANDLEERR);
        ECCSIGNATUREBLOB signature{};
        EXPECT_EQ(SKF_ECCSignData(stale, e.data(), 32, &signature), SAR_INVALIDHANDLEERR);
        uint32_t type = 9;
        EXPECT_EQ(SKF_GetContainerType(stale, &type), SAR_INVALIDHANDLEERR);
        EXPECT_EQ(SKF_CloseContainer(stale), SAR_INVALIDHANDLEERR);
    }
    for (const HAPPLICATION application : {app, other}) {
        char names[64] = {};
        uint32_t size = sizeof names;
        ASSERT_EQ(SKF_EnumContainer(application, names, &size), SAR_OK);
        // The length is given because the text contains zeros: five letters, the zero after the
        // name and the one that ends the list make 7. Without it the string would stop after
        // "fresh".
        EXPECT_EQ(std::string(names, size), std::string("fresh\0\0", 7)) << "what the token holds";
    }
    HCONTAINER found = nullptr;
    ASSERT_EQ(SKF_OpenContainer(other, "fresh", &found), SAR_OK);
    uint8_t blob[132];
    uint32_t size = sizeof blob;
    ASSERT_EQ(SKF_ExportPublicKey(found, 1, blob, &size), SAR_OK);
    EXPECT_EQ(bytes_of(blob, size), bytes_of(&fresh_key, sizeof fresh_key));

    // A certificate id that another handle's replacement freed, and a third container's certificate took.
    const Bytes first(300, 0x01), second(300, 0x02), third(300, 0x03);
    ASSERT_EQ(SKF_ImportCertificate(fresh, 1, first.data(), 300), SAR_OK);
    // Replaces the certificate through the other handle, so what the first handle knows about its
    // own import is out of date.
    ASSERT_EQ(SKF_ImportCertificate(found, 1, second.data(), 300), SAR_OK);
    const HCONTAINER neighbour = container("neighbour");
    ECCPUBLICKEYBLOB neighbour_key{};
    ASSERT_EQ(SKF_GenECCKeyPair(neighbour, SGD_SM2_1, &neighbour_key), SAR_OK);
    ASSERT_EQ(SKF_ImportCertificate(neighbour, 1, third.data(), 300), SAR_OK);
    Bytes exported(300);
    size = 300;
    // If this handle still used the file id from its own import, it would return the neighbour's
    // bytes, 0x03, and with a good status.
    ASSERT_EQ(SKF_ExportCertificate(fresh, 1, exported.data(), &size), SAR_OK);
    EXPECT_EQ(exported, second) << "the container's certificate, not its neighbour's";
    SKF_CloseApplication(other);
}

TEST_F(Keys, RsaKeyPairsComeInEnvelopes) {
    const HCONTAINER rsa = container("rsa");
    RSAPUBLICKEYBLOB signing{};
    ASSERT_EQ(SKF_GenRSAKeyPair(rsa, 1024, &signing), SAR_OK);
    const Bytes session = from_hex("A0A1A2A3A4A5A6A7A8A9AAABACADAEAF").value();
    // The modulus field has 256 bytes with the number at the right, so a 1024-bit modulus is its
    // last 128.
    const crypto::Key signing_key =
        crypto::rsa::public_key(ByteView(signing.Modulus).last(128), ByteView(signing.PublicExponent));
    const Bytes wrapped = crypto::rsa::encrypt(signing_key.get(), session).value();
    const crypto::Key exchange = crypto::rsa::generate(2048);
    const Bytes der = crypto::to_der(exchange.get(), i2d_PrivateKey);
    // Here the padding is asked for, since the DER form of a private key need not end on a block.
    const Bytes enciphered = crypto::encrypt({crypto::Cipher::kSm4, session, {}, crypto::Padding::kPkcs7}, der).value();
    bench.take_commands();
    ASSERT_EQ(SKF_ImportRSAKeyPair(rsa, SGD_SM1_ECB, wrapped.data(), static_cast<uint32_t>(wrapped.size()),
                                   enciphered.data(), static_cast<uint32_t>(enciphered.size())),
              SAR_OK);
    std::vector<std::string> imports;
    for (const auto& command : bench.take_commands())
        if (command.bytes.starts_with("80D50000"))
            imports.push_back(command.bytes.substr(14, 4) + " " + command.status);
    // The call does not say how long the key is. The lengths are tried in turn, hex 0400 for 1024
    // and 0800 for 2048, and the token's refusal of the first, status 6A80, must not end the
    // import.
    EXPECT_THAT(imports, ElementsAre("0400 6A80", "0800 9000")) << "1024 bits first, then 2048";

    RSAPUBLICKEYBLOB exported{};
    uint32_t size = sizeof exported;
    ASSERT_EQ(SKF_ExportPublicKey(rsa, 0, reinterpret_cast<uint8_t*>(&exported), &size), SAR_OK);
    EXPECT_EQ(uint32_t{exported.BitLen}, 2048u);
    // A 2048-bit modulus fills the 256 bytes of the field, so nothing has to be cut off.
    EXPECT_EQ(to_bytes(ByteView(exported.Modulus)), crypto::rsa::modulus(exchange.get()));
    // The call has no parameter for an IV, and a CBC algorithm is refused.
    EXPECT_EQ(SKF_ImportRSAKeyPair(rsa, SGD_SM1_CBC, wrapped.data(), 128, enciphered.data(), 16), SAR_KEYUSAGEERR);
}

TEST_F(Keys, OutsideRsaKeysWorkHere) {
    RSAPRIVATEKEYBLOB key{};
    ASSERT_EQ(SKF_GenExtRSAKey(device, 1024, &key), SAR_OK);
    RSAPUBLICKEYBLOB public_key{};
    public_key.AlgID = SGD_RSA;
    public_key.BitLen = 1024;
    std::memcpy(public_key.Modulus, key.Modulus, sizeof key.Modulus);
    std::memcpy(public_key.PublicExponent, key.PublicExponent, sizeof key.PublicExponent);
    EXPECT_EQ(to_hex(ByteView(key.PublicExponent)), "00010001");

    Bytes message(128, 0x42);
    // This is the bare RSA operation, without padding, so the message counts as a number and must
    // be smaller than the modulus. A leading zero byte makes sure of it.
    message[0] = 0;
    Bytes enciphered(128);
    uint32_t size = 128;
    ASSERT_EQ(SKF_ExtRSAPubKeyOperation(device, &public_key, message.data(), 128, enciphered.data(), &size), SAR_OK);
    // The operation still works with this field zeroed, so callers need not fill it in.
    std::memset(key.PrivateExponent, 0, sizeof key.PrivateExponent);  // the library derives it
    Bytes plain(128);
    size = 128;
    ASSERT_EQ(SKF_ExtRSAPriKeyOperation(device, &key, enciphered.data(), 128, plain.data(), &size), SAR_OK);
    EXPECT_EQ(plain, message);
    // Changes the last byte of the coefficient, which belongs to the number because values are
    // aligned to the right. It no longer matches the primes, and the key is refused instead of
    // giving a wrong result.
    key.Coefficient[127] ^= 1;
    EXPECT_EQ(SKF_ExtRSAPriKeyOperation(device, &key, enciphered.data(), 128, plain.data(), &size), SAR_INDATAERR)
        << "values that do not belong together";
    EXPECT_EQ(SKF_GenExtRSAKey(device, 4096, &key), SAR_MODULUSLENERR);
    // PKCS #1 padding takes at least 11 bytes, so a 128-byte modulus leaves 117 for the data; 118
    // is one too many.
    EXPECT_EQ(SKF_RSAVerify(device, &public_key, message.data(), 118, enciphered.data(), 128), SAR_INVALIDPARAMERR);
}

TEST_F(Keys, OutsideSm2KeysWorkHere) {
    const crypto::Key pair = crypto::sm2::generate();
    ECCPRIVATEKEYBLOB private_key{};
    private_key.BitLen = 256;
    std::memcpy(private_key.PrivateKey + 32, crypto::sm2::private_number(pair.get()).view().data(), 32);
    const ECCPUBLICKEYBLOB public_key = sm2_blob(crypto::sm2::public_point(pair.get()));

    Bytes e = crypto::digest(crypto::Hash::kSm3, "e");
    ECCSIGNATUREBLOB signature{};
    // An SM2 signature is made over a digest of exactly 32 bytes, and 31 are refused rather than
    // filled up.
    EXPECT_EQ(SKF_ExtECCSign(device, &private_key, e.data(), 31, &signature), SAR_INVALIDPARAMERR);
    ASSERT_EQ(SKF_ExtECCSign(device, &private_key, e.data(), 32, &signature), SAR_OK);
    EXPECT_EQ(SKF_ExtECCVerify(device, &public_key, e.data(), 32, &signature), SAR_OK);
    e[0] ^= 1;
    EXPECT_EQ(SKF_ExtECCVerify(device, &public_key, e.data(), 32, &signature), SAR_INVALIDPARAMERR);

    Bytes blob_bytes(sizeof(ECCCIPHERBLOB) + 16);
    auto* blob = reinterpret_cast<ECCCIPHERBLOB*>(blob_bytes.data());
    // On the way in CipherLen tells how much room follows the structure, and on the way out how
    // much was used. The ciphertext is as long as the plaintext, so 15 is one short of 16.
    blob->CipherLen = 15;
    EXPECT_EQ(SKF_ExtECCEncrypt(device, &public_key, kKey.data(), 16, blob), SAR_BUFFER_TOO_SMALL);
    blob->CipherLen = 16;
    ASSERT_EQ(SKF_ExtECCEncrypt(device, &public_key, kKey.data(), 16, blob), SAR_OK);
    EXPECT_EQ(blob->CipherLen, 16u);
    Bytes plain(16);
    uint32_t size = 16;
    ASSERT_EQ(SKF_ExtECCDecrypt(device, &private_key, blob, plain.data(), &size), SAR_OK);
    EXPECT_EQ(plain, kKey);

    // A new session key for that peer: made on the token, given to the peer enciphered.
    const HCONTAINER sm2 = container("sm2");
    ECCPUBLICKEYBLOB own{};
    ASSERT_EQ(SKF_GenECCKeyPair(sm2, SGD_SM2_1, &own), SAR_OK);
    HANDLE key = nullptr;
    // No room at all is a question for the size here, answered with SAR_OK and no key, unlike in
    // SKF_ExtECCEncrypt above. The answer of 32 is more than needed: 16 are enough in the call
    // that follows.
    blob->CipherLen = 0;
    ASSERT_EQ(SKF_ECCExportSessionKey(sm2, SGD_SM1_ECB, &public_key, blob, &key), SAR_OK);
    EXPECT_EQ(blob->CipherLen, 32u) << "asks for room";
    EXPECT_EQ(key, nullptr);
    blob->CipherLen = 16;
    ASSERT_EQ(SKF_ECCExportSessionKey(sm2, SGD_SM1_ECB, &public_key, blob, &key), SAR_OK);
    Bytes session(16);
    size = 16;
    // The peer opens the blob with its private key. The comparison at the end shows that this is
    // the key the handle uses on the token.
    ASSERT_EQ(SKF_ExtECCDecrypt(device, &private_key, blob, session.data(), &size), SAR_OK);
    BLOCKCIPHERPARAM bare{};
    ASSERT_EQ(SKF_EncryptInit(key, bare), SAR_OK);
    uint8_t out[16];
    size = sizeof out;
    ASSERT_EQ(SKF_Encrypt(key, kKey.data(), 16, out, &size), SAR_OK);
    EXPECT_EQ(bytes_of(out, size), crypto::encrypt({crypto::Cipher::kSm4, session, {}}, kKey).value());
}

TEST_F(Keys, SessionKeysGoToRsaPeers) {
    const HCONTAINER rsa = container("rsa");
    RSAPUBLICKEYBLOB own{};
    ASSERT_EQ(SKF_GenRSAKeyPair(rsa, 1024, &own), SAR_OK);
    const crypto::Key peer = crypto::rsa::generate(1024);
    RSAPUBLICKEYBLOB peer_key{};
    peer_key.AlgID = SGD_RSA;
    peer_key.BitLen = 1024;
    const Bytes modulus = crypto::rsa::modulus(peer.get());
    // Aligns the modulus to the right of the 256-byte field: 128 bytes go in at offset 128, and
    // the zeros in front stay.
    std::memcpy(peer_key.Modulus + 256 - modulus.size(), modulus.data(), modulus.size());
    std::memcpy(peer_key.PublicExponent, from_hex("00010001")->data(), 4);
    uint32_t size = 0;
    HANDLE key = nullptr;
    // The null buffer makes this a size query, answered with the 128 bytes of the peer's modulus.
    // No session key is made yet, so there is no handle to close.
    ASSERT_EQ(SKF_RSAExportSessionKey(rsa, SGD_SSF33_ECB, &peer_key, nullptr, &size, &key), SAR_OK);
    EXPECT_EQ(size, 128u);
    EXPECT_EQ(key, nullptr) << "only the size";
    Bytes wrapped(size);
    ASSERT_EQ(SKF_RSAExportSessionKey(rsa, SGD_SSF33_ECB, &peer_key, wrapped.data(), &size, &key), SAR_OK);
    // The decrypted value is the key as the peer receives it; 16 bytes show that the padding was
    // taken off.
    Bytes session = crypto::rsa::decrypt(peer.get(), wrapped).value();
    ASSERT_EQ(session.size(), 16u);
    BLOCKCIPHERPARAM bare{};
    ASSERT_EQ(SKF_EncryptInit(key, bare), SAR_OK);
    uint8_t out[16];
    size = sizeof out;
    ASSERT_EQ(SKF_Encrypt(key, kKey.data(), 16, out, &size), SAR_OK);
    // Changes the local copy only, after its length was checked, so that plain SM4 gives what the
    // token gives for SSF33.
    for (uint8_t& byte : session)
        byte ^= 0x33;  // SSF33 as the simulated token plays it
    EXPECT_EQ(bytes_of(out, size), crypto::encrypt({crypto::Cipher::kSm4, session, {}}, kKey).value());
    EXPECT_EQ(SKF_CloseHandle(key), SAR_OK);
}
