/*
 * Checks digests, block ciphers, SM2 and RSA against fixed vectors where the output is determined,
 * and by round trips where keys, IVs or signatures are random. Refused input gives an empty
 * result, which the tests check with EXPECT_FALSE.
 */
#include <gtest/gtest.h>

#include "crypto/cipher.h"
#include "crypto/digest.h"
#include "crypto/rsa.h"
#include "crypto/sm2.h"
#include "support/files.h"

using namespace crypto;
using support::hex;

TEST(Digest, ACopyGoesOnFromTheSameState) {
    Digest begun(Hash::kSm3);
    begun.update("a");
    // The copy goes on to the digest of abc, while begun must still stand at a.
    EXPECT_EQ(to_hex(Digest(begun).update("bc").value()),
              "66C7F0F462EEEDD9D1F2D46BDC10E4E24167C4875CF2F7A2297DA02B8F4BA8E0");
    EXPECT_EQ(begun.value(), digest(Hash::kSm3, "a"));
}

TEST(Cipher, MatchesPublishedVectors) {
    // Each plain text is one block, 8 bytes for kDes and 16 for the others, and its cipher text is
    // no longer: encrypt() adds no padding.
    const struct {
        Cipher cipher;
        const char *key, *iv, *plain, *enciphered;
    } cases[] = {
        {Cipher::kSm4, "0123456789ABCDEFFEDCBA9876543210", "", "0123456789ABCDEFFEDCBA9876543210",
         "681EDF34D206965E86B3E94F536E4246"},
        {Cipher::kDes, "133457799BBCDFF1", "", "0123456789ABCDEF", "85E813540F0AB405"},
        {Cipher::kAes, "2B7E151628AED2A6ABF7158809CF4F3C", "000102030405060708090A0B0C0D0E0F",
         "6BC1BEE22E409F96E93D7E117393172A", "7649ABAC8119B246CEE98E9B12E9197D"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encrypt({c.cipher, hex(c.key), hex(c.iv)}, hex(c.plain)), hex(c.enciphered));
        EXPECT_EQ(decrypt({c.cipher, hex(c.key), hex(c.iv)}, hex(c.enciphered)), hex(c.plain));
    }
}

TEST(Cipher, RefusesWrongSizesAndNeverRepeatsAnIv) {
    // Refused in turn: a 15-byte key, an 8-byte iv for 16-byte blocks, and 20 bytes of text, which
    // are no whole number of blocks.
    EXPECT_FALSE(encrypt({Cipher::kAes, Bytes(15)}, Bytes(16)));
    EXPECT_FALSE(encrypt({Cipher::kSm4, Bytes(16), Bytes(8)}, Bytes(16)));
    EXPECT_FALSE(encrypt({Cipher::kSm4, Bytes(16)}, Bytes(20)));

    // A 24-byte key means triple DES. The iv is fresh for each call and travels in front, so equal
    // texts seal differently and the key is enough to open them.
    const Bytes sealed = encrypt_with_leading_iv(Cipher::kDes, Bytes(24, 7), "text").value();
    EXPECT_NE(encrypt_with_leading_iv(Cipher::kDes, Bytes(24, 7), "text"), sealed);
    EXPECT_EQ(decrypt_with_leading_iv(Cipher::kDes, Bytes(24, 7), sealed), to_bytes("text"));
}

TEST(Sm2, MatchesTheExamplesOfItsStandard) {
    const Key key = sm2::private_key(hex("394F380959E96C0C2D86A7078FA8D6316655D7D4CD3EA1BD5526BDF14B9C8446"));
    const Bytes point = sm2::public_point(key.get());
    const Key public_key = sm2::public_key(point);
    // SM2 hashes the signer's identity and public key in with the message, so this is not the
    // plain SM3 of the text.
    const Bytes e = sm2::message_digest(point, "message digest");
    EXPECT_EQ(to_hex(e), "F0B43E94BA45ACCAACE692ED534382EB17E6AB5A19CE7B31F4486FDFC0D28640");

    Bytes signature =
        hex("F5A03B0648D2C4630EEAC513E1BB81A15944DA3827D5B74143AC7EACEEE720B3"
            "B1B6AA29DF212FD8763182BC0D421CA1BB9038FD1F7F42D4840B69C485BBC1AA");
    EXPECT_TRUE(sm2::verify_digest(public_key.get(), e, signature));
    // Signing draws a random number, so a new signature is verified rather than compared with the
    // example.
    EXPECT_TRUE(sm2::verify_digest(public_key.get(), e, sm2::sign_digest(key.get(), e).value()));
    signature[5] ^= 1;
    EXPECT_FALSE(sm2::verify_digest(public_key.get(), e, signature));

    // The point is 64 bytes, x then y, without a format byte: the leading 04 belongs to x. A
    // 32-byte hash and 19 bytes of enciphered text follow.
    const sm2::Ciphertext example{hex("04EBFC718E8D1798620432268E77FEB6415E2EDE0E073C0F4F640ECD2E149A73"
                                      "E858F9D81E5430A57B36DAAB8F950A3C64E6EE6A63094D99283AFF767E124DF0"),
                                  hex("59983C18F809E262923C53AEC295D30383B54E39D609D160AFCB1908D0BD8766"),
                                  hex("21886CA989CA9C7D58087307CA93092D651EFA")};
    EXPECT_EQ(sm2::decrypt(key.get(), example), to_bytes("encryption standard"));
    EXPECT_EQ(sm2::decrypt(key.get(), sm2::encrypt(public_key.get(), "key").value()), to_bytes("key"));
}

TEST(Sm2, OnlyValidNumbersMakeAKey) {
    const Key generated = sm2::generate();
    const Key rebuilt = sm2::private_key(sm2::private_number(generated.get()).view());
    EXPECT_EQ(sm2::public_point(rebuilt.get()), sm2::public_point(generated.get()));
    // These 64 bytes are no point on the curve. A private number must be at least 1 and below the
    // curve's order, which 32 bytes of 0xFF exceed.
    EXPECT_FALSE(sm2::public_key(Bytes(64, 1)));
    EXPECT_FALSE(sm2::private_key(Bytes(32, 0)));
    EXPECT_FALSE(sm2::private_key(Bytes(32, 0xFF)));
}

TEST(Rsa, ThePublicHalfUndoesThePrivateOne) {
    const Key key = rsa::generate(1024);
    const Key public_key = rsa::public_key(rsa::modulus(key.get()), hex("010001"));
    EXPECT_EQ(rsa::recover(public_key.get(), rsa::sign(key.get(), "data").value()), to_bytes("data"));
    EXPECT_EQ(rsa::decrypt(key.get(), rsa::encrypt(public_key.get(), "key").value()), to_bytes("key"));
    // A 1024-bit modulus has 128 bytes and the padding takes at least 11, so 117 bytes are the
    // most that can be signed.
    EXPECT_FALSE(rsa::sign(key.get(), Bytes(118)));
}
