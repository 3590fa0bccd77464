/*
 * Drives the tray's main object, its two windows and its notice client inside the test process.
 * Handlers such as OnKeyArrival, Tick and ScrollNotice are called directly, and the main object
 * gets a clock set by hand, so dates and hiding can be checked without real waiting. Replies from
 * a server come in through the event loop, so those tests turn it with run_until until a callback
 * or a cycle count shows the end. The tests with notices use a real server process and build on
 * the plain tray fixture.
 */
#include <gmock/gmock.h>

#include <QEnterEvent>
#include <QMessageBox>
#include <QPushButton>

#include <thread>
#include <utility>

#include "certlib/zrq_util.h"
#include "main_dlg.h"
#include "platform/socket.h"
#include "support/application.h"
#include "support/programs.h"
#include "support/wait.h"
#include "tray_fixture.h"

namespace {

using support::write_file;
using testing::HasSubstr;
using testing::Not;
using namespace std::string_literals;

// The channels are out of order on purpose, so that sorting by title can be seen. They differ in
// paramtype: B has none, A asks for envsn and C for entityid. The first notice points at a local
// file, which may be shown but must not be opened.
constexpr char kReply[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<res>
  <link type="link" url="{base}/page/B">B</link>
  <link type="link" url="{base}/page/A" paramtype="envsn">A</link>
  <link type="link" url="{base}/page/C" paramtype="entityid">C</link>
  <link type="notice" url="file:///etc/passwd">本地文件</link>
  <link type="notice" url="{base}/page/N">系统维护通知</link>
</res>)";

// The order of the members matters: the main object takes the settings, the log and the clock, so
// it comes last, is built after them and is destroyed before them.
class Tray : public testing::Test {
protected:
    support::Application m_application;
    TrayFolder m_tray;
    support::ManualClock m_clock{kNewYear2030};
    CMainDlg m_main{m_tray.config, m_tray.log, m_clock};
};

TEST_F(Tray, RemindsOfAKnownKeyWhoseCertificateExpiresSoon) {
    // The clock stands at 12:00 on 1 January and the certificate ends at 13:00 on 31 January. That
    // leaves 30 days and one hour, which the sentence gives as 30 days.
    plug_in_key_until("张三", kKnownModel, kEndOfJanuary2030);
    m_main.OnKeyArrival(kKnownModel);

    CShowInfonDlg& reminder = m_main.reminder();
    ASSERT_TRUE(reminder.isVisible());
    EXPECT_EQ(reminder.size(), QSize(340, 240));
    EXPECT_EQ(reminder.windowTitle(), "凭证应用舱");
    EXPECT_EQ(reminder.greeting(), "你好!张三，钥匙伴侣提醒您：");
    EXPECT_EQ(reminder.sentence(), "你的证书有效期到2030年1月31日，剩余30天即将过期。");
    EXPECT_THAT(m_tray.log_text(), HasSubstr("\r\n@插入了一个UsbKey设备======\r\n"));
    EXPECT_THAT(m_tray.log_text(), HasSubstr("检查证书有效期完成"));

    // Each call counts as one second: three leave the reminder up and the fourth hides it.
    for (int second = 1; second <= 3; ++second) {
        reminder.Tick();
        EXPECT_TRUE(reminder.isVisible()) << second;
    }
    reminder.Tick();
    EXPECT_FALSE(reminder.isVisible()) << "hidden on the fourth second";
}

TEST_F(Tray, SaysNothingOfASecondKeyOrOfAnUnknownModel) {
    plug_in_key_until("张三", kKnownModel, kEndOfJanuary2030);
    plug_in_key_until("李四", kKnownModel, kEndOfJanuary2030);
    // The unknown model comes first, while the log is still empty; after the next call the log has
    // text, and the silence could no longer be shown.
    m_main.OnKeyArrival("1234_5678");
    EXPECT_EQ(m_tray.log_text(), "") << "an unknown model leaves no trace";
    m_main.OnKeyArrival(kKnownModel);
    EXPECT_THAT(m_tray.log_text(), HasSubstr("@插入了一个UsbKey设备======\r\nUsbKey设备超过两个\r\n"));
    EXPECT_FALSE(m_main.reminder().isVisible());
}

TEST_F(Tray, ShowsNothingForACertificateFarFromExpiry) {
    plug_in_key_until("张三", kKnownModel, kNewYear2030 + 365 * 86400);
    m_main.OnKeyArrival(kKnownModel);
    EXPECT_FALSE(m_main.reminder().isVisible());
}

// The bytes of a request body for the id "ENV01". It has two bytes for each UTF-16 unit, so 205
// units.
constexpr size_t kRequestSize = 410;

/// A server that takes one request and answers it with the given bytes, in two parts, and then closes.
class OneAnswer {
public:
    OneAnswer(std::string head, std::string rest)
        : m_listener(platform::listen_on_loopback(0)), m_thread([this, head = std::move(head), rest = std::move(rest)] {
              const platform::Descriptor connection = platform::accept_connection(m_listener, support::kPatience);
              Bytes request;
              // Complete means the empty line and 410 bytes behind it: if the line breaks are
              // found at 100, that takes 514 bytes. The answer waits for this, because closing a
              // socket with unread input can reset the connection and lose the reply.
              const auto complete = [&] {
                  const size_t end = to_text(request).find("\r\n\r\n");
                  return end != std::string::npos && request.size() >= end + 4 + kRequestSize;
              };
              // Each turn reads up to 4096 bytes more. A closed connection or a timeout ends the
              // loop as well, so the thread comes to its end and can be joined.
              while (!complete() && platform::read_some(connection.get(), request, 4096, support::kPatience) ==
                                        platform::IoResult::kDone)
                  ;
              m_request = to_text(request);
              platform::write_all(connection.get(), head);
              platform::write_all(connection.get(), rest);
          }) {}
    // A std::thread that is destroyed while still joinable ends the program, so a test that never
    // called request() is covered here.
    ~OneAnswer() {
        if (m_thread.joinable())
            m_thread.join();
    }

    // The listener was opened on port 0, which lets the system choose a free port; the real one is
    // read back here. The query is there to show that it reaches the request line.
    std::string url() const {
        return "http://127.0.0.1:" + std::to_string(platform::local_port(m_listener)) + "/n?a=1";
    }
    /// What it was sent. Waits until it has answered.
    const std::string& request() {
        // The thread writes m_request without a lock, so the join is what makes it readable. Later
        // calls find the thread joined and return the same text.
        if (m_thread.joinable())
            m_thread.join();
        return m_request;
    }

private:
    platform::Descriptor m_listener;
    std::string m_request;
    // Declared last, so that the listener and the text exist before the thread that uses them
    // starts.
    std::thread m_thread;
};

TEST(NoticeClient, ReadsTheReplyThroughItsLengthAlone) {
    support::Application application;
    // The first reply is cut inside its body, 3 + 2 bytes. The second is cut inside the empty
    // line, has a lower-case header without a space and an error status, and yields 3 of its 6
    // bytes. The third announces 10 bytes but closes after 3, which are still delivered. The rest
    // have a length that is missing, negative, too large for 32 bits, above the limit or followed
    // by a letter, and yield an empty text although a body was sent.
    const struct {
        const char* head;
        const char* rest;
        const char* reply;
    } cases[] = {
        {"HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhel", "lo", "hello"},
        {"HTTP/1.0 500 Oops\r\ncontent-length:3\r\n", "\r\nabcdef", "abc"},
        {"HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\n", "abc", "abc"},
        {"HTTP/1.0 200 OK\r\n\r\n", "<res/>", ""},
        {"HTTP/1.0 200 OK\r\nContent-Length: -1\r\n\r\n", "<res/>", ""},
        {"HTTP/1.0 200 OK\r\nContent-Length: 99999999999\r\n\r\n", "<res/>", ""},
        {"HTTP/1.0 200 OK\r\nContent-Length: 2000000\r\n\r\n", "<res/>", ""},
        {"HTTP/1.0 200 OK\r\nContent-Length: 5x\r\n\r\n", "<res/>", ""},
    };
    for (const auto& c : cases) {
        OneAnswer server(c.head, c.rest);
        NoticeClient client;
        // An optional, since an empty text is a valid outcome and must differ from no outcome yet.
        std::optional<std::string> reply;
        client.PostNoticeRequest(server.url(), notice_request_body("ENV01"),
                                 [&](const std::string& body) { reply = body; });
        ASSERT_TRUE(support::Application::run_until([&] { return reply.has_value(); })) << c.head;
        EXPECT_EQ(*reply, c.reply) << c.head;
        EXPECT_THAT(server.request(), testing::StartsWith("POST /n?a=1 HTTP/1.0\r\n"));
        EXPECT_THAT(server.request(), HasSubstr("\r\nContent-Type: text/xml;   charset=utf-8\r\n"));
        // The s suffix makes a std::string that keeps its zero bytes; a plain literal would be cut
        // at the first one. The zeros show that the body is sent as UTF-16 with the low byte
        // first.
        EXPECT_THAT(server.request(), HasSubstr("\r\nContent-Length: 410\r\n\r\n<\0?\0x\0m\0l\0"s));
    }
}

TEST(NoticeClient, GivesUpOnAServerThatDoesNotAnswer) {
    support::Application application;
    // Nobody accepts on this listener. The system still completes the connection, so the client
    // can connect and then waits for a reply until its 200 ms are over.
    const platform::Descriptor silent = platform::listen_on_loopback(0);
    NoticeClient client(std::chrono::milliseconds(200));
    std::optional<std::string> reply;
    client.PostNoticeRequest("http://127.0.0.1:" + std::to_string(platform::local_port(silent)) + "/",
                             notice_request_body(""), [&](const std::string& body) { reply = body; });
    ASSERT_TRUE(support::Application::run_until([&] { return reply.has_value(); }));
    EXPECT_EQ(*reply, "");

    // Without the reset the next wait would end at once on the old value.
    reply.reset();
    // An address that is not a web address is reported in the same way, through the callback with
    // an empty text.
    client.PostNoticeRequest("file:///etc/passwd", {}, [&](const std::string& body) { reply = body; });
    ASSERT_TRUE(support::Application::run_until([&] { return reply.has_value(); }));
    EXPECT_EQ(*reply, "");
}

/// Answers the message box that is about to open with its button of this role.
void answer_box_with(QMessageBox::StandardButton button) {
    // Call this before the box opens. The box blocks its caller in an event loop of its own, and
    // there this timer fires and finds the box as the active modal widget.
    QTimer::singleShot(0, [button] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        EXPECT_EQ(box->windowTitle(), "提示");
        EXPECT_EQ(box->text(), "你确定退出环境检测管理程序？");
        box->button(button)->click();
    });
}

TEST_F(Tray, AsksBeforeItEnds) {
    m_main.InitTrayIcon();
    EXPECT_EQ(m_main.tray_icon().toolTip(), "钥匙伴侣");
    QStringList items;
    for (const QAction* action : m_main.tray_icon().contextMenu()->actions())
        items << action->text();
    EXPECT_EQ(items, QStringList({"环境检测", "", "退出"}));

    // The reminder is brought up so that both answers can be checked on it: Cancel must leave it
    // and the icon in place, Ok must remove both.
    plug_in_key_until("张三", kKnownModel, kEndOfJanuary2030);
    m_main.OnKeyArrival(kKnownModel);
    answer_box_with(QMessageBox::Cancel);
    m_main.OnExit();
    EXPECT_TRUE(m_main.tray_icon().isVisible());
    EXPECT_TRUE(m_main.reminder().isVisible());

    answer_box_with(QMessageBox::Ok);
    m_main.OnExit();
    EXPECT_FALSE(m_main.tray_icon().isVisible());
    EXPECT_FALSE(m_main.reminder().isVisible());
}

TEST(NoticeWindow, PagesThroughChannelsAndIsRefilledByTheNextKey) {
    support::Application application;
    CVemoInfonWnd window;
    window.SetRemind("张三", "你的证书有效期到2030年1月31日。");
    window.InitLinks(channels(5));
    window.ShowAtTray();
    EXPECT_EQ(window.tab_titles(), QStringList({"L1", "L2", "L3"}));
    EXPECT_FALSE(window.left_arrow_enabled());
    EXPECT_TRUE(window.right_arrow_enabled());
    EXPECT_EQ(window.size(), QSize(450, 320)) << "without notices the bar stays covered";
    // Each call moves the row by one: from L1-L3 to L2-L4 to L3-L5, where the right arrow goes
    // off. The leftmost tab becomes the current one, so page 3 is requested.
    window.OnTabRight();
    window.OnTabRight();
    EXPECT_EQ(window.tab_titles(), QStringList({"L3", "L4", "L5"}));
    EXPECT_FALSE(window.right_arrow_enabled());
    EXPECT_TRUE(window.left_arrow_enabled());
    EXPECT_EQ(window.browser().requested_address(), "http://n/3");
    // The index counts the visible tabs, not the channels: with L3 to L5 shown, 2 is L5.
    window.OnTabClick(2);
    EXPECT_EQ(window.browser().requested_address(), "http://n/5");

    window.SetRemind("李四", "你的证书有效期到2030年3月3日。");
    // The row was moved by two, which would lie behind the end of a list of one. The refill has to
    // start again at the first channel, and a single tab needs no arrows.
    window.UpdateLinks(channels(1));
    window.ShowAtTray();
    EXPECT_EQ(window.header_text(), "你好，李四!你的证书有效期到2030年3月3日。");
    EXPECT_EQ(window.tab_titles(), QStringList({"L1"}));
    EXPECT_FALSE(window.left_arrow_enabled() || window.right_arrow_enabled());
    EXPECT_EQ(window.browser().requested_address(), "http://n/1");
    // Ten ticks leave the window up and the eleventh hides it, unlike the reminder, which goes on
    // its fourth.
    for (int second = 1; second <= 10; ++second)
        window.Tick();
    EXPECT_TRUE(window.isVisible());
    window.Tick();
    EXPECT_FALSE(window.isVisible()) << "eleven seconds off the pointer";
}

TEST(NoticeWindow, KeepsTheMarkOfTheCurrentTabWhenThePointerPasses) {
    support::Application application;
    CVemoInfonWnd window;
    window.InitLinks(channels(3));
    window.ShowAtTray();
    window.OnTabClick(1);
    const auto tab = [&](const QString& title) {
        for (QLabel* label : window.findChildren<QLabel*>())
            if (label->text() == title)
                return label;
        // The cast gives both returns of the lambda the same type, which its deduced return type
        // requires.
        return static_cast<QLabel*>(nullptr);
    };
    ASSERT_TRUE(tab("L2") && tab("L1"));
    QEvent leave(QEvent::Leave);
    // The pointer passes over both tabs. L1 must not be left bold, and L2, chosen above, must not
    // lose its bold type when the pointer leaves.
    for (const QString title : {"L1", "L2"}) {
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(tab(title), &enter);
        QCoreApplication::sendEvent(tab(title), &leave);
    }
    EXPECT_TRUE(tab("L2")->font().bold()) << "the current tab";
    EXPECT_FALSE(tab("L1")->font().bold());
}

TEST(NoticeWindow, RunsNoTimerOnceHidden) {
    support::Application application;
    CVemoInfonWnd window;
    window.InitLinks(channels(1));
    window.SetNotices({{"系统维护通知", "http://n/notice"}});
    window.ShowAtTray();
    EXPECT_TRUE(window.ticking());
    for (int second = 1; second <= 11; ++second)
        window.Tick();
    ASSERT_FALSE(window.isVisible());
    EXPECT_FALSE(window.ticking()) << "an idle tray sleeps";
    // Hiding stopped the ticking, so showing the window for the next key has to start it again, or
    // it would never hide.
    window.UpdateLinks(channels(1));
    window.ShowAtTray();
    EXPECT_TRUE(window.ticking());
}

/// A notice server with the reply above, and the tray's settings pointing at it.
class TrayWithNotices : public Tray {
protected:
    // The server is a member and is already started when this body runs. The reply may still be
    // written here, as nothing is requested before OnKeyArrival. The settings have to wait for the
    // address that the server prints.
    TrayWithNotices() {
        write_file("server/reply.xml", kReply);
        m_base = m_server.wait_for_line("listening on ");
        write_file(m_tray.folder / "data" / "mateinternet.ini", "[WLAN]\nwlanType=0\nAdapterAdress=" + m_base + "\n");
        rename_container(plug_in_key_until("张三", kKnownModel, kEndOfJanuary2030), "ENV01");
        // Keeps the case of a stalled server short: it is given up after half a second.
        m_main.set_server_patience(std::chrono::milliseconds(500));
    }

    // Takes the count before the key arrives, so the wait also ends for a cycle that is over
    // before the event loop turns.
    void run_cycle() {
        const int before = m_main.notice_cycles();
        m_main.OnKeyArrival(kKnownModel);
        ASSERT_TRUE(support::Application::run_until([&] { return m_main.notice_cycles() > before; }));
    }

    support::Child m_server{{support::sim_folder() / "notice_server", support::home() / "server"}};
    std::string m_base;
};

TEST_F(TrayWithNotices, ShowsTheChannelsOfTheEnvironment) {
    run_cycle();
    EXPECT_THAT(m_server.output(), HasSubstr("notices HTTP/1.0 410 ENV01\n"));
    EXPECT_FALSE(m_main.reminder().isVisible());
    CVemoInfonWnd* window = m_main.notice_window();
    ASSERT_TRUE(window && window->isVisible());
    EXPECT_EQ(window->tab_titles(), QStringList({"A", "B", "C"}));
    EXPECT_FALSE(window->left_arrow_enabled() || window->right_arrow_enabled());
    EXPECT_EQ(window->header_text(), "你好，张三!你的证书有效期到2030年1月31日，剩余30天即将过期。");
    // Drops the last slash and what follows it, since the page paths bring a slash of their own.
    const std::string base = m_base.substr(0, m_base.rfind('/'));
    EXPECT_EQ(window->browser().requested_address(), base + "/page/A?uniqueid=ENV01");
    EXPECT_EQ(window->size(), QSize(450, 350)) << "with the notice bar";
    window->OnTabClick(2);
    // For C only the first letter of the id is compared, whereas A must carry the container id in
    // full.
    EXPECT_THAT(window->browser().requested_address(), testing::StartsWith(base + "/page/C?uniqueid=E"));

    window->ScrollNotice();
    EXPECT_EQ(window->notice_text(), "本地文件");
}

TEST_F(TrayWithNotices, OpensOnlyWebNoticesInTheBrowser) {
    const platform::Path record = support::home() / "opened.txt";
    // printf repeats its format for each argument, so a call with one address writes "1|address|"
    // and one with two would write "2|a|b|".
    write_file("bin/xdg-open", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" >> '" + record.string() + "'\necho >> '" +
                                   record.string() + "'\n");
    std::filesystem::permissions(support::home() / "bin" / "xdg-open", std::filesystem::perms::owner_all);
    const std::string path = getenv("PATH");
    setenv("PATH", ((support::home() / "bin").string() + ':' + path).c_str(), 1);
    // Serves as a guard: its deleter puts the old search path back when the test ends, also after
    // a failed assertion. It points into path, which is declared before it and so outlives it.
    const std::unique_ptr<const char, void (*)(const char*)> restore(path.c_str(),
                                                                     [](const char* old) { setenv("PATH", old, 1); });
    run_cycle();
    CVemoInfonWnd& window = *m_main.notice_window();
    window.ScrollNotice();
    window.OpenNotice();  // the local file
    // Moves on from the local file to the web notice, the only one that may be recorded.
    for (int tick = 0; tick < 4; ++tick)
        window.ScrollNotice();
    window.OpenNotice();
    ASSERT_TRUE(support::wait_until([&] { return !support::read_log(record).empty(); }));
    const std::string base = m_base.substr(0, m_base.rfind('/'));
    EXPECT_EQ(support::read_log(record), "1|" + base + "/page/N|\n") << "one argument, and no local file";
}

TEST_F(TrayWithNotices, FallsBackToTheReminderWhenTheServerFails) {
    for (const std::string fault : {"no-length", "broken", "stall"}) {
        write_file("server/fault", fault);
        // The timer fires in the same event loop as the tray. With 20 ms steps and 500 ms of
        // patience about 25 ticks fit into a stall; a request that blocked the thread would leave
        // almost none.
        int ticks = 0;
        QTimer alive;
        QObject::connect(&alive, &QTimer::timeout, [&] { ++ticks; });
        alive.start(20);
        // The reminder of the previous round may still be up, so it is hidden to show that this
        // round brings it back.
        m_main.reminder().hide();
        run_cycle();
        EXPECT_TRUE(m_main.reminder().isVisible()) << fault;
        EXPECT_EQ(m_main.reminder().sentence(), "你的证书有效期到2030年1月31日，剩余30天即将过期。") << fault;
        EXPECT_EQ(m_main.notice_window(), nullptr) << fault;
        if (fault == "stall") {
            EXPECT_GT(ticks, 5) << "the tray went on while the server stalled";
        }
    }
    write_file("server/fault", "");
    EXPECT_THAT(m_tray.log_text(), HasSubstr("请求适配器消息为空，展示默认页面"));
}

TEST_F(TrayWithNotices, ReadsTheBodyOfAnErrorStatus) {
    write_file("server/fault", "status");
    run_cycle();
    ASSERT_TRUE(m_main.notice_window());
    EXPECT_EQ(m_main.notice_window()->tab_titles(), QStringList({"A", "B", "C"}));
}

TEST_F(TrayWithNotices, TakesThePopUpWhenTheSettingsSaySo) {
    write_file(m_tray.folder / "data" / "mateinternet.ini", "[WLAN]\nwlanType=1\nAdapterAdress=" + m_base + "\n");
    // run_cycle would wait in vain here, because no notice cycle takes place. The reminder is
    // already up when the call returns.
    m_main.OnKeyArrival(kKnownModel);
    EXPECT_TRUE(m_main.reminder().isVisible());
    EXPECT_EQ(m_main.notice_cycles(), 0);
    // Without wlanType=1 it is now the address that decides: it is no web address, so the reminder
    // comes again and the server is never asked.
    write_file(m_tray.folder / "data" / "mateinternet.ini", "[WLAN]\nAdapterAdress=file:///tmp/x\n");
    m_main.reminder().hide();
    m_main.OnKeyArrival(kKnownModel);
    EXPECT_TRUE(m_main.reminder().isVisible());
    EXPECT_THAT(m_server.output(), Not(HasSubstr("notices HTTP")));
}

}  // namespace
