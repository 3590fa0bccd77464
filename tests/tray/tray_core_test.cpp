/*
 * Checks the tray's logic without its windows: settings, notice exchange, web addresses, the small
 * state machines behind the display, and the check of a certificate's expiry. The tests of text
 * and state pass values straight in. The others work on files in the test's home, on real
 * processes, or on a simulated key read through ZRQUtil with a clock set by hand. The replies to
 * notices get the closest look, as their depth and attributes must be bounded before the recursive
 * reader sees them.
 */
#include <gmock/gmock.h>

#include "certlib/zrq_util.h"
#include "platform/process.h"
#include "platform/text.h"
#include "support/files.h"
#include "support/home.h"
#include "support/keys.h"
#include "support/wait.h"
#include "tray/cert_expiry.h"
#include "tray/notice_exchange.h"
#include "tray/outside_programs.h"
#include "tray/window_rules.h"
#include "tray_fixture.h"

namespace {

using support::write_file;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Pair;

std::string repeated(std::string_view part, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i)
        text += part;
    return text;
}

TEST(TraySettings, AreReadAfreshWithTheirDefaults) {
    // One object serves the whole test, although the files are written later. That the values
    // change shows that nothing is kept from the first reading.
    const KeyTrayConfig config(support::home() / "tray");
    EXPECT_EQ(config.GetShowDuration(), 3);
    EXPECT_EQ(config.GetDueDays(), 60);
    EXPECT_EQ(config.GetShowDlgFlag(), 0);
    EXPECT_EQ(config.ReadWlanSetting("AdapterAdress"), "");
    EXPECT_FALSE(config.LookupKeyName("096E_0703"));

    // The defaults stand in for missing keys only. A key that is present but unreadable gives 0,
    // not the default of 60.
    write_file("tray/TimeDur.cfg", "[showtime]\nduration=0\n[DueDays]\nShowDays=abc\n");
    write_file("tray/DriverCfg/usbKeyCfg.ini", "[096e_0703]\nname=\n[1209_0001]\nname=" + platform::to_gbk("证书钥匙"));
    // A value of 300 characters comes back cut to 255.
    write_file("tray/data/mateinternet.ini", "[WLAN]\nHelpAdress=" + std::string(300, 'x'));
    EXPECT_EQ(config.GetShowDuration(), 0) << "sections and keys in any case";
    EXPECT_EQ(config.GetDueDays(), 0) << "a value that is no number counts as 0";
    EXPECT_FALSE(config.LookupKeyName("096E_0703")) << "an empty name";
    EXPECT_EQ(config.LookupKeyName("1209_0001"), "证书钥匙") << "a GBK file";
    EXPECT_EQ(config.ReadWlanSetting("HelpAdress").size(), 255u);
}

TEST(TrayLists, AreCutAtWholeSeparatorsOnly) {
    // Six ampersands are two separators with nothing between them, and that empty part is dropped,
    // like the one after the last separator. A lone & or | belongs to the text.
    EXPECT_THAT(split_by_separator("张三&李||C1/S1&&&&&&王|五||C2/S2&&&", "&&&"),
                ElementsAre("张三&李||C1/S1", "王|五||C2/S2"));
    EXPECT_THAT(split_by_separator("王|五||C2/S2", "||"), ElementsAre("王|五", "C2/S2"));
    EXPECT_THAT(split_by_separator("", "/"), IsEmpty());
}

TEST(ExpiryTexts, TellTheTimeLeftOrPast) {
    // Noon on 1 January 2030 in UTC+8, from which the cases below count. A validity is read in the
    // same zone, and a Z at its end changes nothing: 10:30 with a Z is still 90 minutes ago.
    const int64_t now = platform::epoch_seconds({2030, 1, 1, 12, 0, 0}, platform::kUtcPlus8);
    const struct {
        const char* validity;
        int64_t days;
        const char* remain;
    } cases[] = {
        {"20300102080000", 0, "还有20小时过期"},
        {"20300101103000Z", 0, "已过期1小时"},  // 90 minutes ago: hours -1, minutes -30
        {"20291231000000", -1, "已过期12小时"},
        {"20300101120040", 0, "已过期"},  // 40 seconds ahead
        {"20300101124000", 0, "还有40分钟过期"},
        {"20300101112000", 0, "已过期40分钟"},
    };
    for (const auto& c : cases) {
        // The text gives the hours left over after whole days, or the minutes when there are no
        // hours. Midnight on 31 December is 36 hours ago, so days is -1 and the text says 12
        // hours. Both parts round towards zero, so 40 seconds ahead leaves neither hours nor
        // minutes and counts as expired.
        const auto expiry = FormatExpiry(c.validity, now);
        ASSERT_TRUE(expiry) << c.validity;
        EXPECT_EQ(expiry->days, c.days) << c.validity;
        EXPECT_EQ(expiry->remain_text, c.remain) << c.validity;
    }
    // From 1 January to 31 December are 364 days, less the 12 hours from midnight to noon: 363
    // whole days.
    EXPECT_EQ(FormatExpiry("20301231000000", now)->days, 363);
    EXPECT_EQ(FormatExpiry("20300131130000", now)->date_text, "2030年1月31日");
    // In turn: a digit short, a day that February lacks, an hour past 23, and a letter in the
    // year.
    for (const char* unreadable : {"2030013113000", "20300230120000", "20300131250000", "x0300131130000"})
        EXPECT_FALSE(FormatExpiry(unreadable, now)) << unreadable;
}

TEST(NoticeRequest, IsTheFixedTextInUtf16) {
    const Bytes body = notice_request_body("ENV01");
    // The text has 205 characters of two bytes each. There is no byte order mark and no closing
    // zero, and the low byte comes first, although the declaration in the text says UTF-8.
    ASSERT_EQ(body.size(), 410u);
    EXPECT_EQ(to_text(ByteView(body).first(10)), std::string("<\0?\0x\0m\0l\0", 10));
    EXPECT_EQ(platform::from_utf16(notice_request_text("ENV01")),
              R"(<?xml version="1.0" encoding="UTF-8"?>)" + std::string(37, ' ') + R"(<req v="1.0">)" +
                  std::string(41, ' ') + "<body><envsn>ENV01</envsn></body>" + std::string(37, ' ') + "</req>");
    // The five characters that XML reserves are escaped once, so the ampersands of the new
    // entities stay as they are.
    EXPECT_THAT(platform::from_utf16(notice_request_text("a<&\"'>")),
                HasSubstr("<envsn>a&lt;&amp;&quot;&apos;&gt;</envsn>"));
    EXPECT_THAT(platform::from_utf16(notice_request_text("")), HasSubstr("<envsn></envsn>"));
}

TEST(NoticeReply, GivesChannelsInTheOrderOfTheirTitles) {
    constexpr char kReply[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- notices of the environment -->
<res>
  <link type="link" url="http://n/b">B</link>
  <link type="link" url="http://n/a?x=1" paramtype="envsn">A</link>
  <link type="link" url="http://n/c" paramtype="entityid">C</link>
  <link type="link" url="http://n/c2" paramtype="entityid">C</link>
  <link type="link" url="http://n/d" paramtype="other">D</link>
  <link type="Link" url="http://n/e">E</link>
  <link url="http://n/f">F</link>
  <link type="notice" url="http://n/notice">系统维护</link>
  <link type="ad" url="http://n/ad"><b>bold</b></link>
  <other type="link" url="http://n/g">G</other>
</res>)";
    NoticeItems items;
    ASSERT_TRUE(ParseNoticeReply(kReply, {"E 1/2", "ENV01"}, items));
    // Links are kept by title, so the second C replaces the first. The paramtype picks which
    // identifier is appended, percent-encoded: "E 1/2" becomes E%201%2F2. An unknown paramtype
    // appends nothing. The type must match in case, and an element without a type or with another
    // name is passed over, which leaves out E, F and G.
    EXPECT_THAT(items.links, ElementsAre(Pair("A", "http://n/a?x=1?uniqueid=ENV01"), Pair("B", "http://n/b"),
                                         Pair("C", "http://n/c2?uniqueid=E%201%2F2"), Pair("D", "http://n/d")));
    EXPECT_THAT(items.notices, ElementsAre(Pair("系统维护", "http://n/notice")));
    EXPECT_THAT(items.ads, ElementsAre(Pair("", "http://n/ad"))) << "a title that is no text is empty";

    // The items of the previous reply are replaced, not added to. An empty identifier still gets
    // its parameter.
    ASSERT_TRUE(
        ParseNoticeReply(R"(<res><link type="link" url="http://n/a" paramtype="envsn">A</link></res>)", {}, items));
    EXPECT_THAT(items.links, ElementsAre(Pair("A", "http://n/a?uniqueid=")));
}

TEST(NoticeReply, OtherDocumentsHoldNoItems) {
    NoticeItems items;
    // An old entry, to show that a refused reply also empties the items. The caller then can't go
    // on showing stale links.
    items.links["old"] = "http://n/old";
    for (const char* reply : {"", "<res><link type=\"link\" url=\"http://n\">A</link>", "<req><link/></req>",
                              "<html><body>Internal error</body></html>", "not xml at all"}) {
        EXPECT_FALSE(ParseNoticeReply(reply, {}, items)) << reply;
        EXPECT_THAT(items.links, IsEmpty()) << reply;
    }
    EXPECT_FALSE(ParseNoticeReply(std::string(10000, '<') + "res>", {}, items)) << "nested too deep";
    // An empty list is a valid reply, so the result tells "no notices" from "not a reply".
    EXPECT_TRUE(ParseNoticeReply("<?xml version=\"1.0\"?><res/>", {}, items));
}

// The parser recurses once for each level, so a reply that could hide its depth would overflow the stack.
TEST(NoticeReply, DepthCannotHideBehindWhatClosesNothing) {
    // The ten open elements give a wrongly counted end tag something to close. If a hider lowered
    // the count, 200,000 of them would cancel the real levels that follow, and the reply would
    // look shallow.
    constexpr int kLevels = 200000;
    for (const char* hider : {"</x>", "<!-- </x> -->", "<![CDATA[</x>]]>", "<?xml v=\"></x>\"?>", "<a b='</x>'/>"}) {
        NoticeItems items;
        const std::string reply = "<res>" + repeated("<a>", 10) + repeated(hider, kLevels) + repeated("<a>", kLevels);
        EXPECT_FALSE(ParseNoticeReply(reply, {}, items)) << hider;
    }

    NoticeItems items;
    // The other side of the guard: 400 elements side by side are just one level below the root.
    // Counting start tags alone would refuse this reply.
    ASSERT_TRUE(ParseNoticeReply("<res>" + repeated(R"(<link type="ad" url="http://n/a"/>)", 200) +
                                     repeated(R"(<link type="link" url="http://n/b">B</link>)", 200) + "</res>",
                                 {}, items))
        << "empty elements and closed ones do not add up";
    EXPECT_THAT(items.links, ElementsAre(Pair("B", "http://n/b")));
}

// The reader takes bytes in ways of its own. A guard that lost step with it would let a reply hide its depth.
TEST(NoticeReply, DepthIsMeasuredAsTheReaderReads) {
    // 0xE0 announces a character of three bytes, and the reader takes the next two bytes along
    // without looking at them. In the fourth case these are "</", so the end tag turns into text
    // and the element stays open. In the fifth they are the quote and the slash, so the value runs
    // on to the next quote and the tag no longer ends as an empty one.
    const struct {
        const char* name;
        std::string level;
    } cases[] = {
        {"a name that starts with 0x7F", "<\x7F>"},
        {"a name that starts with a character of several bytes", "<\xE8\xAF\x81>"},
        {"a name after a byte order mark",
         "<\xEF\xBB\xBF"
         "a>"},
        {"an end tag taken into a text by a lead byte", "<a>\xE0</a>"},
        {"an empty tag's end taken into a quoted value", "<a x='\xE0'/>' >"},
        {"an end tag taken into a declaration's value", "<a><?xml version='\xE0'></a>' ?>"},
    };
    for (const auto& c : cases) {
        constexpr size_t kLevels = 100;
        // At least, not exactly: the guard may count too many levels for such input, but one too
        // few could let a deep reply through.
        EXPECT_GE(notice_reply_depth("<res>" + repeated(c.level, kLevels)), kLevels) << c.name;
        // So deep that the reader would run out of stack, within the size that is read.
        NoticeItems items;
        // The 5 is the length of "<res>". The whole reply thus stays within the size limit, and
        // the refusal must come from its depth.
        const std::string deepest = "<res>" + repeated(c.level, (kMaxNoticeReplySize - 5) / c.level.size());
        EXPECT_FALSE(ParseNoticeReply(deepest, {}, items)) << c.name;
    }

    const std::string link = R"(<link type="link" url="http://n/a">A</link>)";
    const auto nested = [&](size_t levels) {
        // The root is the first level, so levels - 1 elements inside it reach the wanted depth.
        // The link comes after they are closed, to show that what follows the deepest point is
        // still read.
        return "<res>" + repeated("<a>", levels - 1) + repeated("</a>", levels - 1) + link + "</res>";
    };
    EXPECT_EQ(notice_reply_depth(nested(kMaxNoticeDepth)), kMaxNoticeDepth);
    NoticeItems items;
    EXPECT_TRUE(ParseNoticeReply(nested(kMaxNoticeDepth), {}, items));
    EXPECT_THAT(items.links, ElementsAre(Pair("A", "http://n/a")));
    // The limit itself is allowed, and one level more is refused.
    EXPECT_FALSE(ParseNoticeReply(nested(kMaxNoticeDepth + 1), {}, items));
    EXPECT_TRUE(ParseNoticeReply("<res>" + repeated(link, 20000) + "</res>", {}, items)) << "many, side by side";
}

// The reader takes a time that grows with the square of an element's attributes: 40,000 took it five seconds.
TEST(NoticeReply, AnElementWithTooManyAttributesIsRefused) {
    const auto reply = [](int attributes) {
        std::string link = R"(<res><link type="link" url="http://n/a")";
        // Starts at 2 because type and url are already there, so the element has exactly the
        // number asked for: 5 adds a2, a3 and a4. The names differ, as XML forbids the same
        // attribute twice.
        for (int i = 2; i < attributes; ++i)
            link += platform::formatted(" a%d=''", i);
        return link + ">A</link></res>";
    };
    NoticeItems items;
    EXPECT_TRUE(ParseNoticeReply(reply(kMaxNoticeAttributes), {}, items));
    EXPECT_THAT(items.links, ElementsAre(Pair("A", "http://n/a")));
    EXPECT_FALSE(ParseNoticeReply(reply(kMaxNoticeAttributes + 1), {}, items));
    EXPECT_FALSE(ParseNoticeReply(reply(100000), {}, items));
}

TEST(WebAddresses, AreHttpOrHttpsWithAHost) {
    // The scheme may be in either case, and a port or a host outside ASCII is allowed.
    for (const char* address : {"http://n/a", "HTTPS://n:8443/a?b=c", "https://证书.cn/"})
        EXPECT_TRUE(is_web_address(address)) << address;
    // Other schemes and plain paths fail, as do an address without a host, text before the scheme,
    // and a blank or a line break inside.
    for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "http://", "https:///x", "ftp://n/",
                                "-http://n", "http://n/a b", "http://n/\n--new-window", "", "/usr/bin/xterm"})
        EXPECT_FALSE(is_web_address(address)) << address;
}

TEST(HideCountdown, CountsOnlyTheSecondsOffTheWindow) {
    HideCountdown countdown;
    // A start of 3 ends at the fourth tick off the window: one before the pointer came, three
    // after it left. The sixty ticks with the pointer on it neither count nor reset the count.
    countdown.start(3);
    EXPECT_FALSE(countdown.tick(false));
    for (int i = 0; i < 60; ++i)
        EXPECT_FALSE(countdown.tick(true)) << "the pointer rests on it";
    EXPECT_FALSE(countdown.tick(false));
    EXPECT_FALSE(countdown.tick(false));
    EXPECT_TRUE(countdown.tick(false)) << "the fourth second off it";

    // Zero or less means that it does not end by itself.
    for (const int forever : {0, -1}) {
        countdown.start(forever);
        for (int i = 0; i < 100; ++i)
            ASSERT_FALSE(countdown.tick(false)) << forever;
    }
}

TEST(ChannelTabs, ShowThreeAndPageThroughTheRest) {
    ChannelTabs tabs;
    tabs.set(channels(1));
    EXPECT_THAT(tabs.visible_titles(), ElementsAre("L1"));
    EXPECT_FALSE(tabs.has_arrows());
    // Tabs are counted from 0, so with one channel tab 1 does not exist.
    EXPECT_FALSE(tabs.address_of_tab(1));

    tabs.set(channels(3));
    EXPECT_THAT(tabs.visible_titles(), ElementsAre("L1", "L2", "L3"));
    EXPECT_FALSE(tabs.has_arrows());

    tabs.set(channels(5));
    EXPECT_TRUE(tabs.has_arrows());
    EXPECT_FALSE(tabs.can_go_left());
    EXPECT_FALSE(tabs.go_left());
    // Paging moves by one channel and gives the address of the one now leftmost: L2, then L3. At
    // either end it gives nothing and stays where it is.
    EXPECT_EQ(tabs.go_right(), "http://n/2");
    EXPECT_EQ(tabs.go_right(), "http://n/3");
    EXPECT_THAT(tabs.visible_titles(), ElementsAre("L3", "L4", "L5"));
    EXPECT_FALSE(tabs.can_go_right());
    EXPECT_FALSE(tabs.go_right());
    // The index is a place among the visible tabs, not in the full list: the third tab shows L5
    // here.
    EXPECT_EQ(tabs.address_of_tab(2), "http://n/5");
    EXPECT_EQ(tabs.go_left(), "http://n/2");
    EXPECT_TRUE(tabs.can_go_right());
}

TEST(NoticeTicker, ScrollsEachTitleAwayAndGoesOn) {
    NoticeTicker ticker;
    ticker.set({{"二五", "http://n/2"}, {"一二三四", "http://n/1"}});
    // A tick returns the text and then scrolls by one whole character, not one byte. When nothing
    // of a title is left, the next one starts in full at the same tick, so no empty text comes
    // between.
    EXPECT_EQ(ticker.tick(), "一二三四") << "in the order of the titles";
    EXPECT_EQ(ticker.tick(), "二三四");
    EXPECT_EQ(ticker.tick(), "三四");
    EXPECT_EQ(ticker.tick(), "四");
    EXPECT_EQ(ticker.current_address(), "http://n/1");
    EXPECT_EQ(ticker.tick(), "二五");
    EXPECT_EQ(ticker.current_address(), "http://n/2");
    EXPECT_EQ(ticker.tick(), "五");
    EXPECT_EQ(ticker.tick(), "一二三四") << "after the last, the first";

    ticker.set({{"甲", "http://n/3"}, {"乙", "http://n/4"}});
    // The last tick left the offset at 1. 乙 sorts first but has a single character, so it counts
    // as scrolled away and 甲 is shown at once.
    EXPECT_EQ(ticker.tick(), "甲") << "how far it had scrolled carries over past the first title, 乙";
}

TEST(KeyMate, OnlyTheProgramBesideTheTrayIsEnded) {
    // Two copies of sleep under the same name in different folders, so that a match by name alone
    // would end both.
    const platform::Path sibling = write_file("tray/VemoKeyMate", support::read_bytes("/bin/sleep"));
    const platform::Path stranger = write_file("elsewhere/VemoKeyMate", support::read_bytes("/bin/sleep"));
    // The copies are written as plain bytes, so they need the right to be run.
    std::filesystem::permissions(sibling, std::filesystem::perms::owner_all);
    std::filesystem::permissions(stranger, std::filesystem::perms::owner_all);
    auto ours = platform::Process::start({{sibling, "600"}});
    auto other = platform::Process::start({{stranger, "600"}});
    ASSERT_TRUE(ours && other);
    ASSERT_TRUE(support::wait_until([&] {
        // The overload with an error code does not throw when the link can't be read, so the wait
        // just tries again.
        std::error_code error;
        // A new process may still show the test's own program until it has loaded the copy. Ending
        // by path too early could miss it.
        return std::filesystem::read_symlink("/proc/" + std::to_string(ours->pid()) + "/exe", error) ==
               std::filesystem::canonical(sibling);
    }));

    EXPECT_EQ(end_processes_of(sibling), 1);
    // A process ended by a signal reports 128 plus its number, so SIGTERM gives 143.
    EXPECT_EQ(ours->wait(support::kPatience), 128 + SIGTERM);
    EXPECT_TRUE(other->running());
    EXPECT_EQ(end_processes_of(support::home() / "missing"), 0);
}

class ExpiryCheck : public testing::Test {
protected:
    TrayFolder m_tray;
    support::ManualClock m_clock{kNewYear2030};
    // Built from the folder's settings and log and from the clock, so it must stay declared after
    // both.
    CertExpiryCheck m_check{m_tray.config, m_tray.log, m_clock};
};

TEST_F(ExpiryCheck, RemindsOfACertificateThatExpiresSoon) {
    const auto key = plug_in_key_until("张三", kKnownModel, kEndOfJanuary2030);
    ZRQUtil library;
    EXPECT_TRUE(m_check.run(library, kKnownModel));
    EXPECT_EQ(m_check.holder().user_name, "张三");
    // The container's name begins with the serial of the environment, up to the first slash.
    EXPECT_EQ(m_check.holder().env_sn, key.container.substr(0, key.container.find('/')));
    EXPECT_THAT(m_check.holder().entity_id, testing::StartsWith("E"));
    EXPECT_EQ(m_check.holder().remind_text, "你的证书有效期到2030年1月31日，剩余30天即将过期。");
    // The wait goes through the clock that it was given, so the test sees a second pass on it.
    EXPECT_EQ(m_clock.ticks(), std::chrono::seconds(1)) << "it lets the key settle first";
    EXPECT_THAT(m_tray.log_text(), HasSubstr("检查证书有效期开始\r\n"));
    EXPECT_THAT(m_tray.log_text(), HasSubstr("\r\n插入一个有效的key\r\n导出证书\r\n获取证书有效期\r\n"));
}

TEST_F(ExpiryCheck, ComparesTheDaysLeftWithTheSettings) {
    // The hour on top keeps the rest at 61 whole days although the checks below let the clock move
    // on.
    plug_in_key_until("张三", kKnownModel, kNewYear2030 + 61 * 86400 + 3600);
    ZRQUtil library;
    // The default limit is 60 days. Without a reminder the text still gives the date, but not the
    // days left.
    EXPECT_FALSE(m_check.run(library, kKnownModel)) << "61 days are far";
    EXPECT_EQ(m_check.holder().remind_text, "你的证书有效期到2030年3月3日。");
    write_file(m_tray.folder / "TimeDur.cfg", "[ValidPeriodShowDlg]\nIsShowDlg=1\n");
    EXPECT_TRUE(m_check.run(library, kKnownModel)) << "reminded all the same";
    // This replaces the whole file, so the flag is back at its default of 0 and the reminder comes
    // from the limit alone: 61 days left with a limit of 61 still counts.
    write_file(m_tray.folder / "TimeDur.cfg", "[DueDays]\nShowDays=61\n");
    EXPECT_TRUE(m_check.run(library, kKnownModel));
    EXPECT_EQ(m_check.holder().remind_text, "你的证书有效期到2030年3月3日，剩余61天即将过期。");
}

TEST_F(ExpiryCheck, TellsOfExpiredCertificatesAndTheLastDay) {
    // 36 hours past is one whole day, so this text counts in days.
    const auto expired = plug_in_key_until("张三", kKnownModel, kNewYear2030 - 36 * 3600);
    ZRQUtil library;
    EXPECT_TRUE(m_check.run(library, kKnownModel));
    EXPECT_EQ(m_check.holder().remind_text, "你的证书有效期到2029年12月31日，已经过期1天。");

    // The first key goes, so that the second is the one the check finds.
    expired.pull_out();
    // 23 and a half hours past is no whole day, so the hours are told. The half hour keeps them at
    // 23 while the clock moves on.
    plug_in_key_until("张三", kKnownModel, kNewYear2030 - 23 * 3600 - 1800);
    EXPECT_TRUE(m_check.run(library, kKnownModel));
    EXPECT_EQ(m_check.holder().remind_text, "你的证书有效期到2029年12月31日,已过期23小时。") << "a plain comma";
}

TEST_F(ExpiryCheck, LeavesNothingOfTheLastKeyForOneThatMatchesNoCertificate) {
    const auto key = plug_in_key_until("张三", kKnownModel, kEndOfJanuary2030);
    ZRQUtil library;
    ASSERT_TRUE(m_check.run(library, kKnownModel));
    // The holder is filled anew by each run. The name, the entity and the text are empty after a
    // run without a match, so a caller must go by the result and not by the serial.
    EXPECT_FALSE(m_check.run(library, "0x096E_0x0704"));
    EXPECT_EQ(m_check.holder().user_name, "");
    EXPECT_EQ(m_check.holder().entity_id, "");
    EXPECT_EQ(m_check.holder().remind_text, "");
    EXPECT_EQ(m_check.holder().env_sn, key.container.substr(0, key.container.find('/')))
        << "the serial of the last entry looked at";
    EXPECT_TRUE(m_check.run(library, "0x096E_0x0703")) << "\"0x\" is dropped from the model";
}

TEST_F(ExpiryCheck, SkipsCertificatesWithoutEntityAndFallsBackToTheirHolder) {
    // The empty entity makes the check ask the library for the holder instead, and the reminder is
    // still given.
    plug_in_key_until("张三", kKnownModel, kEndOfJanuary2030, {"--entity", ""});
    ZRQUtil library;
    EXPECT_TRUE(m_check.run(library, kKnownModel));
    EXPECT_THAT(m_check.holder().entity_id, testing::StartsWith("U")) << "the library's answer for the holder";
}

TEST_F(ExpiryCheck, WithoutLibraryOrUsersRemindsOfNothing) {
    // A library that can't be loaded ends the check with false and a line in the log, not with an
    // exception.
    ZRQUtil without(support::home() / "none.so");
    EXPECT_FALSE(m_check.run(without, kKnownModel));
    EXPECT_THAT(m_tray.log_text(), HasSubstr("加载ZRQ控件失败"));
    // This library loads, but no key is plugged in, so the list of users is empty and is logged as
    // a blank line.
    ZRQUtil library;
    EXPECT_FALSE(m_check.run(library, kKnownModel));
    EXPECT_THAT(m_tray.log_text(), HasSubstr("检查证书有效期开始\r\n\r\n")) << "the empty list";
}

}  // namespace
