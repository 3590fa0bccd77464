/*
 * Checks the text codecs of the common layer against fixed vectors: two Base64 decoders, three
 * spellings of a PDF time, and JSON whose strings hold GBK bytes. Tables of cases run through one
 * loop, with the input streamed into the message so that a failing row names itself. The tests
 * share no state.
 */
#include <gtest/gtest.h>
#include <json/writer.h>

#include "common/base64.h"
#include "common/json.h"
#include "common/pdf_time.h"

TEST(Base64, EncodesTheVectorsOfRfc4648) {
    const std::pair<std::string, std::string> cases[] = {{"", ""},        {"f", "Zg=="},          {"fo", "Zm8="},
                                                         {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {"\xFB\xFF", "+/8="}};
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(base64_encode(bytes), text);
        EXPECT_EQ(to_text(base64_decode(text)), bytes);
        EXPECT_EQ(to_text(base64_decode_prefix(text)), bytes);
    }
    const std::string line(76, 'A');
    // Three bytes become four letters, so 114 zero bytes give 152 letters "A": two full lines of
    // 76, with a break between them and none after the last.
    EXPECT_EQ(base64_encode(Bytes(114), true), line + "\n" + line);
}

TEST(Base64, TheTwoDecodersDifferOnDamagedText) {
    // base64_decode skips line breaks and gives nothing for missing padding, but counts "!" as six
    // zero bits, so "Zm9!" ends in 0x40, "@". base64_decode_prefix stops at the first such byte
    // and keeps the bytes completed so far.
    const struct {
        const char *text, *whole, *prefix;
    } cases[] = {
        {"Zm9v\r\nYmFy\n", "foobar", "foo"},
        {"Zm9vYg", "", "foob"},
        {"Zm9v\xC3\xA9==", "", "foo"},
        {"Zm9!", "fo@", "fo"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_text(base64_decode(c.text)), c.whole) << c.text;
        EXPECT_EQ(to_text(base64_decode_prefix(c.text)), c.prefix) << c.text;
    }
}

TEST(PdfTime, EveryFormIsReadWithinItsBounds) {
    const char* const kMorning = "2024-05-06 09:10:11";
    // Results are at UTC+8: 21:40:11 at -03:30 is 01:10:11 UTC on the next day, hence 09:10:11.
    const struct {
        const char* text;
        TimeForm form;
        const char* result;
    } cases[] = {
        {"D:20240506091011+08'00'", TimeForm::kPdfDate, kMorning},
        {"D:20240506011011Z", TimeForm::kPdfDate, kMorning},
        {"D:20240505214011-03'30'", TimeForm::kPdfDate, kMorning},
        {"D:20240506091011?", TimeForm::kPdfDate, ""},
        {"D:20240506091011+", TimeForm::kPdfDate, ""},
        {"D:2024", TimeForm::kPdfDate, ""},
        {"20240506091011", TimeForm::kCompact, kMorning},
        {"202405", TimeForm::kCompact, ""},
        {"2024年05月06日09时10分11秒", TimeForm::kSeparated, kMorning},
        {"2024/05/06 09.10.11", TimeForm::kSeparated, kMorning},
        {"2024年05", TimeForm::kSeparated, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_pdf_time(c.text, c.form), c.result) << c.text;
}

TEST(Json, ATrailByteThatEqualsABackslashSurvivesByteForByte) {
    // D5 5C is one GBK character; a bytewise parser would take its second half for the start of an
    // escape.
    const std::string text = "{\"Name\":\"\xD5\x5C\",\"\xD5\x5C\":\"\xD5\x5C\\\\\\n\"}\n";
    const Json::Value value = json::read(text).value();
    EXPECT_EQ(json::text_member(value, "Name"), "誠");
    EXPECT_EQ(json::write_compact(value), text);
}

TEST(Json, AsciiIsLaidOutAsJsoncppLaysItOut) {
    const Json::Value value =
        json::read(R"({"b":[1,-2.5,true,null,"q\"\t/"],"a":[{"x":{}},[],[[1]]],"e":"","long":[")" +
                   std::string(70, 'x') + R"("]})")
            .value();
    EXPECT_EQ(json::write_compact(value), Json::FastWriter().write(value));
    EXPECT_EQ(json::write_styled(value), Json::StyledWriter().write(value));
}

TEST(Json, BadTextIsRefusedWithoutAnException) {
    for (const std::string& text : {std::string(), std::string("{\"a\":"), std::string("[1,]"), std::string(5000, '[')})
        EXPECT_EQ(json::read(text), std::nullopt) << text.substr(0, 10);
    EXPECT_EQ(json::int_member(json::read("[1]").value(), "a", 7), 7);
}
