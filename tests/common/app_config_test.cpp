/*
 * Checks how configuration text becomes typed settings, and how folder and temporary file names
 * are made. IniParser and str_to_int are tried on their own; config_of() takes text the whole way
 * through a file, load() and read_values(). One test also reads back the warnings that bad values
 * leave in the log.
 */
#include "common/app_config.h"

#include <gmock/gmock.h>
#include <sys/resource.h>

#include <csignal>

#include "common/app_folders.h"
#include "common/log.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "support/files.h"
#include "support/home.h"

namespace {

AppConfig config_of(std::string_view content) {
    AppConfig config;
    // load() has to come before read_values(), which fills the members from what was loaded.
    EXPECT_TRUE(config.load(support::write_file("AppConfig.ini", content)));
    config.read_values();
    return config;
}

}  // namespace

TEST(IniParser, FindsWhatTheLinesSay) {
    IniParser ini;
    // A line may end in \r\n, \r or \n. Spaces around key and value go, but a tab stays part of
    // the key and spaces in a section name count. The first of two equal keys wins, so k in A is
    // "first". [c=d] is read both ways: it opens section c=d and sets c to d in it.
    ini.parse(
        "top=1\r\n[A]\r; k=comment\n# k=comment\n k = first \nk=second\nword=[x]\nafter=2\ntab\t=3\n"
        "nonsense\nempty=\n[ B ]\nk=blanks\n[c=d]");
    const struct {
        const char *section, *key, *value;
    } cases[] = {
        {"", "top", "1"},     {"A", "k", "first"}, {"A", "K", "none"}, {"A", "word", "[x]"},   {"A", "after", "2"},
        {"A", "tab", "none"}, {"A", "empty", ""},  {"B", "k", "none"}, {" B ", "k", "blanks"}, {"c=d", "c", "d"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.get_string(c.key, c.section, "none"), c.value) << c.section << "/" << c.key;

    // An empty file fails to load, yet what parse() had stored is gone afterwards.
    EXPECT_FALSE(ini.load(support::write_file("empty.ini", "")));
    EXPECT_EQ(ini.find("top", ""), nullptr);
}

TEST(IniParser, NumbersAreReadAsFarAsTheyGo) {
    // Reading stops at the first character that is no digit of the base: 17 in base 8 gives 1 * 8
    // + 7 = 15. The fallback 99 stands for text without digits, for 2147483648, one above the
    // largest int, and for base 2, although 1 is a binary digit.
    const struct {
        const char* text;
        int base, value;
    } cases[] = {
        {" -400 remark", 10, -400}, {"+7", 10, 7},     {"010", 10, 10}, {"2147483648", 10, 99}, {"", 10, 99},
        {"FF0000", 16, 0xFF0000},   {"0xff", 16, 255}, {"red", 16, 99}, {"17", 8, 15},          {"1", 2, 99},
    };
    for (const auto& c : cases)
        EXPECT_EQ(str_to_int(c.text, 99, c.base), c.value) << c.text;
}

TEST(AppConfig, OutOfRangeValuesGiveWayToTheDefault) {
    QZLog log;
    ASSERT_TRUE(log.open(support::home() / "log"));
    log.make_current();
    const struct {
        const char* line;
        int AppConfig::*member;
        int value;
        // Some values are replaced in silence: PDFImageType=3 becomes 1 without a warning, while
        // ScrollRange=1025 becomes 400 with one.
        bool warns;
    } cases[] = {
        {"ScrollRange=100", &AppConfig::ScrollRange, 100, false},
        {"ScrollRange=1025", &AppConfig::ScrollRange, 400, true},
        {"PopAndClose=4", &AppConfig::PopAndClose, 4, false},
        {"PopAndClose=-1", &AppConfig::PopAndClose, 1, true},
        {"SigAlpha=101", &AppConfig::SigAlpha, 100, true},
        {"ScriptSigAlg=3", &AppConfig::ScriptSigAlg, 1, true},
        {"KeyWordIndex=-1", &AppConfig::KeyWordIndex, -1, false},
        {"KeyWordIndex=0", &AppConfig::KeyWordIndex, 1, true},
        {"PDFImageType=3", &AppConfig::PDFImageType, 1, false},
        {"PDFImageMax=0", &AppConfig::PDFImageMax, 10, false},
        {"[MHQAdaptor]\nimageW=-5", &AppConfig::imageW, 0, false},
        {"[InkDeskUI]\nMsgAutoClose=-1", &AppConfig::MsgAutoClose, 0, false},
    };
    for (const auto& c : cases) {
        const std::string before = support::read_log("log");
        EXPECT_EQ(config_of(std::string("[InkDesk]\n") + c.line).*c.member, c.value) << c.line;
        EXPECT_EQ(support::read_log("log") != before, c.warns) << c.line;
    }
    EXPECT_THAT(support::read_log("log"),
                testing::HasSubstr("\tConfig wrong ScrollRange param = 1025, using default value = 400\r\n"));
}

TEST(AppConfig, EachKindOfKeyHasItsOwnReading) {
    const std::string content =
        "[InkDesk]\nAutoVerifyMsg=2\nSearchKeyWord=甲方\nCachePath=/缓存/\n"
        "[MHQAdaptor]\nPenColor=ff\n[InkDeskUI]\nHideLogo=2\nZoom=0.75\n";
    for (const std::string& encoded : {content, platform::to_gbk(content)}) {
        // UTF-8 and GBK have to give the same values. A 2 is true for AutoVerifyMsg but false for
        // HideLogo, PenColor is hexadecimal, and the last two members are absent from the text, so
        // they show their defaults.
        const AppConfig config = config_of(encoded);
        EXPECT_TRUE(config.AutoVerifyMsg);
        EXPECT_FALSE(config.HideLogo);
        EXPECT_EQ(config.SearchKeyWord, "甲方");
        EXPECT_EQ(config.CachePath, "/缓存/");
        EXPECT_EQ(config.PenColor, 255);
        EXPECT_EQ(config.Zoom, 0.75f);
        EXPECT_EQ(config.InkDeskTitle, "墨痕签");
        EXPECT_EQ(config.Threshold_Num, 0);
    }
}

TEST(AppFolders, TheLogFolderFollowsCachePathWithoutASeparator) {
    const std::string cache = support::home() / "cache";
    EXPECT_EQ(get_log_folder(cache + "/"), cache + "/log");
    // The name is appended as it is, so a path ending in cache gives a folder called cachelog.
    EXPECT_EQ(get_log_folder(cache), cache + "log");
    EXPECT_EQ(get_log_folder(""), platform::data_home() / "vemo_mhq/log");
    EXPECT_EQ(get_log_folder("/dev/null/"), "");
}

TEST(AppFolders, ATemporaryNameStaysReservedAndAFailedWriteGivesNone) {
    const platform::Path reserved = make_temp_file_name("vemo", "pdf");
    EXPECT_EQ(reserved.extension(), ".pdf");
    EXPECT_EQ(support::mode_of(reserved), 0600u);
    EXPECT_EQ(to_text(support::read_bytes(write_temp_file("content"))), "content");
    EXPECT_EQ(write_temp_file(""), "");

    const auto write_past_a_quota = [] {
        const rlimit three_bytes{3, 3};
        // With the signal ignored, writing 7 bytes against a limit of 3 fails instead of killing
        // the process.
        std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &three_bytes);
        _exit(write_temp_file("content").empty() ? 0 : 1);
    };
    // Runs in a child process, since the lowered limit would otherwise hold for the rest of the
    // run.
    EXPECT_EXIT(write_past_a_quota(), testing::ExitedWithCode(0), "");
    // The reserved file and the one with content; the empty and the failed write leave nothing
    // behind.
    EXPECT_EQ(support::names_in(platform::temp_folder()).size(), 2u);
}
