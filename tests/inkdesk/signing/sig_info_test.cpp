#include <gtest/gtest.h>

#include "signing/sig_info.h"

namespace {

using Range = std::array<int, 4>;

TEST(SignedRange, OnlyTwoPartsInsideTheFileOneAfterTheOtherAreRead) {
    const std::string file = "0123456789";
    const struct {
        Range range;
        const char* read;
    } cases[] = {
        {{0, 3, 6, 4},
         "012"
         "6789"},
        {{0, 3, 3, 7}, "0123456789"},
        {{0, 6, 4, 6}, ""},  // the second part begins inside the first: unsigned bytes could pass as signed
        {{4, 3, 0, 3}, ""},  // the wrong way round
        {{0, 3, 6, 5}, ""},  // beyond the end
        {{0, -1, 6, 4}, ""},
        {{-1, 3, 6, 4}, ""},
        {{0, 3, 10, 0}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(to_text(read_byte_range_data(to_bytes(file), c.range)), c.read)
            << c.range[0] << " " << c.range[1] << " " << c.range[2] << " " << c.range[3];
}

TEST(ValueBlock, LengthsMustFitTheBlock) {
    SigInfo info;
    ASSERT_TRUE(split_value_block(to_bytes("x"
                                           "\x01"
                                           "2"
                                           "\x01"
                                           "3"
                                           "\x01"
                                           "1"
                                           "ddCCCv"),
                                  info));
    EXPECT_EQ(to_text(info.digest), "dd");
    EXPECT_EQ(info.cert_b64, "CCC");
    EXPECT_EQ(to_text(info.sig_value), "v");

    for (const char* block : {"", "x", "x\x01",
                              "x\x01"
                              "2\x01"
                              "3\x01"
                              "9ddCCCv",
                              "x\x05"
                              "2",
                              "x\x01"
                              "a\x01"
                              "0\x01"
                              "0"}) {
        SigInfo other;
        EXPECT_FALSE(split_value_block(to_bytes(std::string_view(block)), other)) << block;
        EXPECT_TRUE(other.digest.empty() && other.cert_b64.empty() && other.sig_value.empty());
    }
}

TEST(SigningTime, AnyZoneOfAPdfDateNamesTheSameMoment) {
    const auto seconds = [](const char* time) {
        SigInfo info;
        info.sig_fmt = SIG_FMT_STD;
        info.sig_time = time;
        return get_sig_time(info);
    };
    const int64_t moment = seconds("D:20240506091011+08'00'");
    EXPECT_EQ(moment, 1714957811);
    EXPECT_EQ(seconds("D:20240506011011Z"), moment);
    EXPECT_EQ(seconds("D:20240505214011-03'30'"), moment);
    EXPECT_EQ(seconds("D:2024050609"), 0);
}

}  // namespace
