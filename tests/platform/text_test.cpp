/*
 * Checks the conversions between UTF-8, UTF-16 and GBK, then civil times and the quoting of a
 * program's path, with inputs where a simpler reading by bytes would go wrong.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

using namespace platform;

TEST(Gbk, EveryCharacterHasItsOwnBytesAndComesBack) {
    const std::pair<std::string, std::string> cases[] = {
        {"签名 1", "\xC7\xA9\xC3\xFB 1"},
        {"誠", "\xD5\x5C"},
        {"a😀", "a\x94\x39\xFC\x36"},
        {"😁", "\x94\x39\xFC\x37"},
        {std::string("中\0文", 7), std::string("\xD6\xD0\0\xCE\xC4", 5)},
    };
    for (const auto& [utf8, gbk] : cases) {
        EXPECT_EQ(to_gbk(utf8), gbk) << utf8;
        EXPECT_EQ(from_gbk(gbk), utf8);
        EXPECT_EQ(from_utf16(to_utf16(utf8)), utf8);
    }
    std::string long_text;
    // Each round is 7 bytes of UTF-8 and 5 of GBK, so characters come to straddle the edges of a
    // buffer filled in pieces.
    for (int i = 0; i < 5000; ++i)
        long_text += "合同x";
    EXPECT_EQ(from_gbk(to_gbk(long_text)), long_text);
}

TEST(Gbk, MalformedInputSwallowsNothingAfterIt) {
    // A lead byte without a valid trail is replaced alone, and the quote after it survives;
    // otherwise it could hide the end of a quoted text.
    EXPECT_EQ(from_gbk("\xC7\"a\xFF\xC7"), "\uFFFD\"a\uFFFD\uFFFD");
    EXPECT_EQ(to_gbk("\xE7\xAD!"), "\xE7\xAD!");
    // The plain conversion writes this character in four bytes; the exact one gives nothing.
    EXPECT_EQ(to_gbk_exactly("😀"), std::nullopt);
    EXPECT_EQ(from_gbk_exactly("\xC7"), std::nullopt);
}

TEST(Gbk, IsSearchedAndCutByCharacter) {
    const std::string text = to_gbk("誠\\億|");  // Trail bytes 0x5C and 0x7C.
    // The bytes are D5 5C 5C 83 7C 7C. The matches at 1 and 4 are trail bytes, so the answers are
    // 2 and 5. A cut at 4 would split the third character and falls back to 3.
    EXPECT_EQ(find_in_gbk(text, "\\"), 2u);
    EXPECT_EQ(find_in_gbk(text, "|"), 5u);
    EXPECT_EQ(cut_gbk(text, 4), to_gbk("誠\\"));
}

TEST(Gbk, IsToldFromUtf8) {
    for (const char* text : {"墨痕签", "陆平", "plain"}) {  // The GBK of the second is well-formed UTF-8.
        EXPECT_EQ(from_utf8_or_gbk(text), text);
        EXPECT_EQ(from_utf8_or_gbk(to_gbk(text)), text);
    }
    // The é is C3 A9, which is also a valid GBK pair, yet the path stays as it is.
    EXPECT_EQ(native_path("/home/josé"), "/home/josé");
    EXPECT_EQ(native_path(to_gbk("/合同 1.pdf")), "/合同 1.pdf");
}

TEST(CivilTime, ZonesAreExplicitAndOnlyRealMomentsParse) {
    // The moment is 01:10:11 in UTC, so eight hours ahead it is 09:10:11.
    EXPECT_EQ(compact_time_text(civil_time(1714957811, kUtcPlus8)), "20240506091011");
    EXPECT_EQ(epoch_seconds(parse_compact_time("20240506091011+08'00'").value(), kUtcPlus8), 1714957811);
    // In turn: a digit short, a 29 February outside a leap year, hour 25, and separators.
    for (const char* bad : {"2024050609101", "20230229000000", "20240506250000", "2024-05-06 09:10"})
        EXPECT_EQ(parse_compact_time(bad), std::nullopt) << bad;
}

TEST(BusExecWord, KeepsAPathWithBlanksOrQuotesInOneWord) {
    const struct {
        const char* path;
        std::optional<std::string> word;
    } cases[] = {
        {"/home/张 三/bin/NoticeHost", "\"/home/张 三/bin/NoticeHost\""},
        {"/home/it's/NoticeHost", "\"/home/it's/NoticeHost\""},
        {"/home/a$b/NoticeHost", "'/home/a$b/NoticeHost'"},
        {"/home/a$b'c/NoticeHost", std::nullopt},
    };
    // Double quotes hold blanks and an apostrophe. A dollar sign calls for single quotes, which
    // cannot hold an apostrophe, so a path with both has no word.
    for (const auto& c : cases)
        EXPECT_EQ(bus_exec_word(c.path), c.word) << c.path;
}
