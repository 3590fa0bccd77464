/*
 * Runs the tray as a process of its own on a test display and judges it from outside: by its
 * windows, its log, the output of a notice server process and the calls that reach a browser
 * script. Tests write the settings and the server's reply first, then call start(), which answers
 * the opening box, and then let a key appear. Since everything happens in other processes, results
 * are polled for and not read at once.
 */
#include <gmock/gmock.h>

#include "platform/folders.h"
#include "platform/text.h"
#include "sim/device_bus.h"
#include "support/display.h"
#include "support/programs.h"
#include "tray_fixture.h"

namespace {

using support::write_file;
using testing::HasSubstr;

constexpr char kReminderTitle[] = "凭证应用舱";
constexpr char kNoticeTitle[] = "证书应用资讯";

/// The visible windows of a process.
std::vector<std::string> windows_of(pid_t pid) {
    const auto found = support::run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)});
    std::vector<std::string> windows;
    for (const std::string& line : platform::split(found.output, "\n")) {
        // The output ends with a line break, so the split leaves an empty last piece that is no
        // window.
        if (!line.empty())
            windows.push_back(line);
    }
    return windows;
}

/// The processor time that a process has used, in clock ticks.
long cpu_ticks(pid_t pid) {
    const std::string stat = support::read_log("/proc/" + std::to_string(pid) + "/stat");
    // The program's name stands in parentheses and may hold spaces itself, so the fields are
    // counted from behind the last ')'. The state is then at index 0, user time (field 14 of the
    // line) at index 11 and system time (field 15) at index 12.
    const auto fields = platform::split(stat.substr(stat.rfind(')') + 2), " ");
    return std::stol(fields.at(11)) + std::stol(fields.at(12));
}

/// The tray, started from a program folder of the test's own, once it watches for keys. A tray without a
/// notification area, as under this window manager, says so in a box; it is closed.
class TrayProgram : public testing::Test {
protected:
    TrayProgram() {
        write_file(m_folder / "DriverCfg" / "usbKeyCfg.ini", "[096E_0703]\nname=证书钥匙\n");
        platform::make_folders(platform::data_home() / "vemo_keys");
        platform::make_folders(platform::state_home() / "vemo");
    }

    // Settings have to be written before this call, and so does m_path, because the environment is
    // fixed when the process is made.
    void start() {
        platform::Command command{{m_folder / "VemoKeyTray"}};
        // m_path holds a whole assignment, "PATH=" and the value; substr(5) drops these five
        // characters. When it is empty, the command's environment is left as it is.
        if (!m_path.empty())
            command.environment["PATH"] = m_path.substr(5);
        m_tray.emplace(command);
        std::vector<std::string> windows;
        // The assignment inside the condition keeps the list of the last poll, so front() below
        // has an element once the wait has succeeded.
        ASSERT_TRUE(support::wait_until([&] { return !(windows = windows_of(m_tray->process().pid())).empty(); }));
        m_display.press(windows.front(), "Return");
    }

    support::Display m_display;
    platform::Path m_folder = support::private_program_folder();
    // Empty until start(). Declared after the display and the folder, so it is destroyed before
    // them.
    std::optional<support::Child> m_tray;
    std::string m_path;
};

TEST_F(TrayProgram, RemindsOfAPluggedInKeyAndRunsOnce) {
    start();
    const long before = cpu_ticks(m_tray->process().pid());
    // The second start has to end by itself with status 0, while the first process keeps running.
    const support::Finished second = support::run({m_folder / "VemoKeyTray"});
    EXPECT_EQ(second.status, 0);
    EXPECT_TRUE(m_tray->process().running());
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // The span covers the second start and two seconds of rest. A tray that polled in a busy loop
    // would use far more than two ticks.
    EXPECT_LE(cpu_ticks(m_tray->process().pid()) - before, 2) << "an idle tray waits";

    // The extra hour keeps the remaining time above 30 whole days while the test runs.
    plug_in_key_until("张三", kKnownModel, platform::system_clock().now() + 30 * 86400 + 3600);
    const std::string reminder = m_display.wait_for_window(kReminderTitle);
    const support::ScreenRect place = m_display.geometry(reminder);
    EXPECT_EQ(place.width, 340);
    EXPECT_EQ(place.height, 240);
    // With a width of 340 the window has to begin at x = 940 for its right edge to meet 1280.
    EXPECT_EQ(place.x + place.width, 1280) << "in the corner of the work area";
    m_display.screenshot(support::home() / "reminder.png");
    ASSERT_TRUE(support::wait_until([&] { return !m_display.find_window(kReminderTitle); })) << "it hides by itself";
    EXPECT_TRUE(m_tray->process().running());
}

TEST_F(TrayProgram, TakesUpAKeyThatTheSystemReports) {
    sim::device_folder();
    // This key is in place before the tray starts, so it must leave the log empty. Only the plug
    // event below, with the same model numbers, may bring the reminder.
    plug_in_key_until("张三", kKnownModel, platform::system_clock().now() + 10 * 86400 + 3600);
    start();
    EXPECT_EQ(support::read_log(platform::state_home() / "vemo" / "vemoKeyTray.log"), "")
        << "a key that was there before is no news";
    // Named so that the device stays plugged in until the test ends; a temporary would be gone
    // before the wait.
    const sim::UsbPlug plugged("key", 0x096e, 0x0703);
    m_display.wait_for_window(kReminderTitle);
}

TEST_F(TrayProgram, ShowsTheChannelsThatTheNoticeServerNames) {
    // The reply lists B first, yet page A must open: its title begins with a Latin letter, which
    // sorts before the Chinese titles of the others.
    write_file("server/reply.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<res><link type="link" url="{base}/page/B">证书更新</link><link type="link" url="{base}/page/A" paramtype="envsn">CA资讯</link>
<link type="link" url="{base}/page/C">办事指南</link><link type="notice" url="{base}/page/N">系统维护通知：本周六暂停服务</link></res>)");
    support::Child server({support::sim_folder() / "notice_server", support::home() / "server"});
    // The address is known only once the server runs, so the order is server, settings, tray.
    const std::string address = server.wait_for_line("listening on ");
    write_file(m_folder / "data" / "mateinternet.ini", "[WLAN]\nwlanType=0\nAdapterAdress=" + address + "\n");
    start();

    rename_container(plug_in_key_until("张三", kKnownModel, platform::system_clock().now() + 30 * 86400 + 3600),
                     "ENV01");
    const std::string window = m_display.wait_for_window(kNoticeTitle);
    EXPECT_EQ(m_display.geometry(window).height, 350);
    // The page is requested after the notice reply has come in, so once this line is there, the
    // line of the notice request can be checked without another wait.
    ASSERT_TRUE(support::wait_until([&] { return server.output().find("page /page/A") != std::string::npos; }))
        << server.output();
    EXPECT_THAT(server.output(), HasSubstr("notices HTTP/1.0 410 ENV01\n"));
    EXPECT_THAT(server.output(), HasSubstr("page /page/A?uniqueid=ENV01\n")) << "the first channel, by its title";
    m_display.screenshot(support::home() / "notices.png");
}

TEST_F(TrayProgram, ShowsItsDefaultPageForAReplyThatNestsTooDeep) {
    // Names that start with 0x7F, and end tags that a lead byte takes into a text: far deeper than a stack goes.
    std::string reply = "<res>";
    for (int i = 0; i < 40000; ++i)
        reply += "<\x7F>";
    for (int i = 0; i < 80000; ++i)
        reply += "<a>\xE0</a>";
    // The reply has 5 + 40000 * 3 + 80000 * 8 = 760005 bytes. Above the limit it could be turned
    // down for its size, and the nesting would go untested.
    ASSERT_LT(reply.size(), kMaxNoticeReplySize);
    write_file("server/reply.xml", reply);
    support::Child server({support::sim_folder() / "notice_server", support::home() / "server"});
    write_file(m_folder / "data" / "mateinternet.ini",
               "[WLAN]\nAdapterAdress=" + server.wait_for_line("listening on ") + "\n");
    start();

    plug_in_key_until("张三", kKnownModel, platform::system_clock().now() + 30 * 86400 + 3600);
    std::optional<int> ended;
    ASSERT_TRUE(support::wait_until([&] {
        // A wait of zero seconds only polls. If the process has ended, the loop stops at once and
        // does not run out its time looking for a window.
        return (ended = m_tray->process().wait(std::chrono::seconds(0))) || m_display.find_window(kReminderTitle);
    }));
    // The message is built only on failure, so ended is read only when it holds a status.
    ASSERT_FALSE(ended) << "the tray ended with " << *ended;
    EXPECT_THAT(server.output(), HasSubstr("notices HTTP/1.0 "));
    EXPECT_THAT(support::read_log(platform::state_home() / "vemo" / "vemoKeyTray.log"),
                HasSubstr("请求适配器消息为空，展示默认页面"));
}

TEST_F(TrayProgram, SendsOnlyWebPagesThatWantANewWindowToTheBrowser) {
    write_file("server/reply.xml", R"(<res><link type="link" url="{base}/page/links">链接</link></res>)");
    support::Child server({support::sim_folder() / "notice_server", support::home() / "server"});
    write_file(m_folder / "data" / "mateinternet.ini",
               "[WLAN]\nAdapterAdress=" + server.wait_for_line("listening on ") + "\n");
    const platform::Path record = support::home() / "opened.txt";
    // Each call adds one line with the number of arguments and the first of them, so an address
    // split into several arguments would show.
    write_file("bin/xdg-open", "#!/bin/sh\necho \"$#|$1\" >> '" + record.string() + "'\n");
    std::filesystem::permissions(support::home() / "bin" / "xdg-open", std::filesystem::perms::owner_all);
    // The script's folder comes first in the search path, so it is found before an installed
    // xdg-open.
    m_path = "PATH=" + (support::home() / "bin").string() + ':' + getenv("PATH");
    start();

    plug_in_key_until("张三", kKnownModel, platform::system_clock().now() + 30 * 86400);
    const support::ScreenRect window = m_display.geometry(m_display.wait_for_window(kNoticeTitle));
    const support::ScreenPoint web{window.x + 225, window.y + 100};
    const support::ScreenPoint local{window.x + 225, window.y + 280};
    // A text with n line breaks splits into n + 1 pieces: two calls give three pieces and a result
    // of 2.
    const auto opened = [&] { return platform::split(support::read_log(record), "\n").size() - 1; };
    // A click that comes before the page has its links has no effect, so the click is repeated
    // about every second until one is recorded. Several may count, which is why the number is read
    // anew afterwards.
    ASSERT_TRUE(support::wait_until([&] {
        m_display.click(web);
        return support::wait_until([&] { return opened() > 0; }, std::chrono::seconds(1));
    })) << m_tray->errors()
        << server.output();
    const size_t before = opened();
    m_display.click(local);
    // Gives the test a line to wait for, as the local click should leave none. Had the local page
    // been passed on, its line would fail the pattern below.
    m_display.click(web);
    ASSERT_TRUE(support::wait_until([&] { return opened() > before; }));
    // The empty text is allowed for the piece behind the last line break.
    for (const std::string& line : platform::split(support::read_log(record), "\n"))
        EXPECT_THAT(line, testing::AnyOf("", testing::MatchesRegex("1\\|http://127.0.0.1:[0-9]+/page/far")));
}

TEST_F(TrayProgram, ScrollsAPageByOneLineForEachTurnOfTheWheel) {
    write_file("server/reply.xml", R"(<res><link type="link" url="{base}/page/long">长页</link></res>)");
    support::Child server({support::sim_folder() / "notice_server", support::home() / "server"});
    write_file(m_folder / "data" / "mateinternet.ini",
               "[WLAN]\nAdapterAdress=" + server.wait_for_line("listening on ") + "\n");
    start();

    plug_in_key_until("张三", kKnownModel, platform::system_clock().now() + 30 * 86400);
    const support::ScreenRect window = m_display.geometry(m_display.wait_for_window(kNoticeTitle));
    const support::ScreenPoint page{window.x + 225, window.y + 200};
    ASSERT_TRUE(support::wait_until([&] {
        // Button 5 is one downward turn of the wheel under X11.
        m_display.click(page, 5);
        return support::wait_until([&] { return server.output().find("page /page/scrolled") != std::string::npos; },
                                   std::chrono::seconds(1));
    })) << server.output();
    const std::string output = server.output();
    // Turns may be repeated before the server sees the first one, and later requests would then
    // carry larger offsets. So only the first such line is compared, which must report 40.
    const std::string first = output.substr(output.find("page /page/scrolled"));
    EXPECT_EQ(first.substr(0, first.find('\n')), "page /page/scrolled?y=40") << output;
}

}  // namespace
