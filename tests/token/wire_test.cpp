/*
 * Compares the bytes of token commands and their MACs with fixed hexadecimal texts, without a
 * token. The tests build a command, with attach adding the MAC where there is one, and read it
 * back through bytes(). Some commands write their length in a form of their own, so a change to
 * the shared length code must keep both kinds right.
 */
#include <gtest/gtest.h>

#include "apdu.h"
#include "skf_types.h"
#include "torvex.h"

using namespace token;

TEST(CommandMac, MatchesThePublishedRetailMacVector) {
    // ISO/IEC 9797-1 algorithm 3 over DES, as ICAO 9303 gives it for secure messaging.
    const Bytes key = from_hex("7962D9ECE03D1ACD4C76089DCE131543").value();
    // The message is 32 bytes, whole DES blocks without padding, so retail_mac has to add the
    // padding itself. The result is the first four bytes of the eight-byte MAC.
    const Bytes data = from_hex("72C29C2371CC9BDB65B779B8E8D37B29ECC154AA56A8799FAE2F498F76ED92F2").value();
    EXPECT_EQ(to_hex(retail_mac(key, Bytes(8, 0), data)), "5F1448EE");
    // A missing key or challenge gives four zero bytes, not an error, so a caller can't tell from
    // the length.
    EXPECT_EQ(to_hex(retail_mac({}, Bytes(8, 0), data)), "00000000") << "no key";
    EXPECT_EQ(to_hex(retail_mac(key, {}, data)), "00000000") << "no challenge";
}

TEST(CommandLengths, TakeTheShortTwoByteAndExtendedForms) {
    const struct {
        size_t size;
        std::string header;
    } cases[] = {
        {255, "00D60000FF"},
        {256, "00D600000100"},
        {16383, "00D600003FFF"},
    };
    // 255 still fits one length byte. From 256 on, a zero byte announces two more: 00 01 00. At
    // 16384 the command is five bytes, with no body in it.
    for (const auto& c : cases) {
        const Bytes bytes = BaseApdu(0x00, 0xD6, 0x00, 0x00).setBody(Bytes(c.size, 0xAA)).bytes();
        EXPECT_EQ(to_hex(ByteView(bytes).first(c.header.size() / 2)), c.header) << c.size;
        EXPECT_EQ(bytes.size(), c.header.size() / 2 + c.size) << c.size;
    }
    EXPECT_EQ(BaseApdu(0x00, 0xD6, 0x00, 0x00).setBody(Bytes(16384, 0)).bytes().size(), 5u) << "not encodable";
    EXPECT_EQ(to_hex(torvex::Select(0x0102).bytes()), "00A40000020102");
    // The command adds two bytes to the key: 252 makes 254, or FE. With 253 the length is 255,
    // which this command already writes as 00 00 FF, where a plain one writes FF.
    EXPECT_EQ(to_hex(torvex::SetEncryptedSessionKey(false, 0x21, 1, 0x11, Bytes(252, 0)).bytes()).substr(0, 10),
              "00D00021FE");
    EXPECT_EQ(to_hex(torvex::SetEncryptedSessionKey(false, 0x21, 1, 0x11, Bytes(253, 0)).bytes()).substr(0, 14),
              "00D0002100"
              "00FF");
    EXPECT_EQ(to_hex(torvex::SetBigSM1(from_hex("00000002").value()).bytes()),
              "474D4B010004"
              "00000002");
    EXPECT_EQ(to_hex(torvex::Read(0, 255).bytes()), "00B00000FF");
    EXPECT_EQ(to_hex(torvex::Read(0, 256).bytes()), "00B0000000");
}

TEST(CommandMac, GrowsP3AndCoversTheHeader) {
    const Bytes key = from_hex("0123456789ABCDEFFEDCBA9876543210").value();
    const Bytes challenge = from_hex("1122334455667788").value();
    BaseApdu command = torvex::CreateEF(0x0110, 256, torvex::rightsToToken(SECURE_USER_ACCOUNT),
                                        torvex::rightsToToken(SECURE_ADM_ACCOUNT));
    command.attach(key, challenge);
    // The body is 7 + 2 + 8 + 2 = 19 bytes, and the four of the MAC raise P3 to 23, or 17 in
    // hexadecimal.
    EXPECT_EQ(to_hex(command.bytes()),
              "84E0020017"
              "01100100000000"
              "3112"
              "1010101010101010"
              "0000"
              "DF516730");
}

TEST(Rights, TravelAsTokenBytesAndComeBack) {
    const struct {
        uint32_t account;
        uint8_t byte;
    } cases[] = {{SECURE_NEVER_ACCOUNT, 0x3A},
                 {SECURE_ADM_ACCOUNT, 0x12},
                 {SECURE_USER_ACCOUNT, 0x31},
                 {SECURE_ANYONE_ACCOUNT, 0x10}};
    for (const auto& c : cases) {
        EXPECT_EQ(torvex::rightsToToken(c.account), c.byte);
        EXPECT_EQ(torvex::rightsFromToken(c.byte), c.account);
    }
    EXPECT_EQ(torvex::rightsToToken(0x22), 0xFF);
}
