/*
 * Checks what is kept between runs: typed values in a key tree that ignores case, and secrets in a
 * text file that only its owner may read.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "platform/folders.h"
#include "platform/key_tree.h"
#include "platform/secrets.h"
#include "support/files.h"

using namespace platform;

TEST(KeyTree, KeepsTypedValuesUnderNamesThatIgnoreCase) {
    // The length is given because the zero byte would end the string early. The other bytes could
    // upset a line-based store: brackets, an equals sign, a line break, an escape.
    const std::string awkward("[a]=\n%41\0\xFF'", 11);
    ASSERT_TRUE(key_tree::set(R"(Software\VEMO\x)", {{"Count", 4000000000u}, {"", awkward}, {"a=b", "12"}}));

    EXPECT_TRUE(key_tree::exists(R"(software\vemo\)"));
    EXPECT_EQ(key_tree::get_number(R"(software\vemo\X)", "COUNT"), 4000000000u);
    EXPECT_EQ(key_tree::get_text(R"(software\vemo\x)", ""), awkward);
    EXPECT_EQ(key_tree::get_text(R"(software\vemo\x)", "a=b"), "12");
    EXPECT_EQ(key_tree::get_number(R"(software\vemo\x)", "a=b"), std::nullopt);

    // This name merely begins like the removed key, so it must survive while the key's own subkey
    // x goes.
    ASSERT_TRUE(key_tree::set(R"(software\VEMOSign)"));
    ASSERT_TRUE(key_tree::remove_key(R"(software\VEMO)"));
    EXPECT_FALSE(key_tree::exists(R"(software\vemo\x)"));
    EXPECT_TRUE(key_tree::exists(R"(software\VEMOSign)"));
}

TEST(KeyTree, WritersAtTheSameTimeLoseNothing) {
    constexpr uint32_t kWriters = 8;
    {
        std::vector<std::jthread> writers;
        for (uint32_t i = 0; i < kWriters; ++i)
            writers.emplace_back([i] { EXPECT_TRUE(key_tree::set("k", {{std::to_string(i), i}})); });
    }
    // The threads were joined at the end of the scope above. A writer that saved an outdated copy
    // of the key would have dropped a neighbour's value.
    for (uint32_t i = 0; i < kWriters; ++i)
        EXPECT_EQ(key_tree::get_number("k", std::to_string(i)), i);
}

TEST(Secrets, AreGeneratedOnceAndKeptFromOthers) {
    const Path file = config_folder() / "secrets.ini";
    ASSERT_TRUE(replace_file(file, "; by hand\nShort = 0102\nPin=1", Access::kOwnerOnly));

    const Bytes generated = to_bytes(secrets::key_or_generate("Result", 16).value().view());
    EXPECT_EQ(generated.size(), 16u);
    EXPECT_EQ(to_bytes(secrets::key_or_generate("Result", 16).value().view()), generated);
    // The size applies to new keys only: a stored one of two bytes comes back as it is.
    EXPECT_EQ(to_hex(secrets::key_or_generate("Short", 16).value().view()), "0102");
    ASSERT_TRUE(secrets::set("Pin", "a=b"));
    EXPECT_EQ(support::read_log(file), "; by hand\nShort = 0102\nPin=a=b\nResult=" + to_hex(generated) + "\n");
    EXPECT_EQ(support::mode_of(file), 0600u);

    chmod(file.c_str(), 0644);
    EXPECT_FALSE(secrets::text("Pin"));
    // Once others can read the file, the stored key is refused and no new one is made in its
    // place.
    EXPECT_FALSE(secrets::key_or_generate("Result", 16));
}
