/*
 * Drives the real NoticeHost program over a private session bus and answers its dialogs with key
 * presses on a test display. A call goes out through dbus-send as a child process, the test finds
 * the window by its title and presses a key, and then reads the reply that the child printed. The
 * bus starts the program on the first call, so tests about its lifetime first make a harmless call
 * and then ask the bus for its process. The last two fixtures register an installed copy before
 * their bus starts, and check that this copy is the one that runs.
 */
#include <gmock/gmock.h>
#include <signal.h>

#include "platform/folders.h"
#include "platform/text.h"
#include "support/display.h"
#include "support/files.h"
#include "support/home.h"
#include "support/programs.h"
#include "support/session_bus.h"

namespace {

/// A session bus of the test's own, which starts NoticeHost from the build's service file, on the test's display.
class NoticeHost : public testing::Test {
protected:
    /// `services` holds the file by which the bus starts NoticeHost; by default the build's.
    explicit NoticeHost(const platform::Path& services = support::built_program_folder().parent_path() / "dbus-1" /
                                                         "services") {
        // Started in the body, when m_display already exists, and destroyed before it, as members
        // go in reverse order.
        m_bus.emplace(services);
    }

    /// Where this user's registration goes, which the bus reads before the build's.
    static platform::Path user_services() { return platform::data_home() / "dbus-1" / "services"; }

    /// Calls a method in the background, so that a dialog can be answered meanwhile.
    static support::Child call(const std::string& method, std::vector<std::string> arguments = {}) {
        // With --print-reply dbus-send waits for the reply. The two minutes keep it from giving up
        // while a dialog is still waiting for its key.
        std::vector<std::string> command = {"dbus-send",
                                            "--session",
                                            "--print-reply",
                                            "--reply-timeout=120000",
                                            "--dest=NoticeHost.MsgDlg",
                                            "/MsgDlg",
                                            "NoticeHost.IMsgDlg." + method};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return support::Child(command);
    }

    static std::string answer(support::Child& caller) {
        // Blocks until the caller has ended, so a dialog has to be answered before this is called.
        EXPECT_EQ(caller.wait(), 0) << caller.errors();
        const std::string output = caller.output();
        // The first line of the output describes the message, and the values follow: what is left
        // is "int16 1", or nothing for a method without a result. With several values, the indent
        // of the later lines stays. For an output without a line break, npos + 1 wraps to 0 and
        // the whole text is taken.
        return std::string(platform::trimmed(output.substr(output.find('\n') + 1)));
    }

    /// Answers the dialog titled `caption` with a key, and gives the reply.
    std::string answered(support::Child caller, const std::string& caption, const std::string& key) {
        // The caption becomes part of a pattern anchored at both ends, so a window whose title
        // merely contains it does not match.
        m_display.press(m_display.wait_for_window("^" + caption + "$"), key);
        return answer(caller);
    }

    /// The process that serves the name now.
    static pid_t server_process() {
        // The question goes to the bus itself and does not start NoticeHost. Without an owner of
        // the name dbus-send fails, so a test must have called the service before.
        support::Child ask({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                            "/org/freedesktop/DBus", "org.freedesktop.DBus.GetConnectionUnixProcessID",
                            "string:NoticeHost.MsgDlg"});
        const std::string reply = answer(ask);
        // The reply reads like "uint32 1234"; the number is what follows the last blank.
        return static_cast<pid_t>(std::stol(reply.substr(reply.rfind(' ') + 1)));
    }

    /// Whether the process runs still; one that has ended but not yet been reaped does not.
    static bool running(pid_t pid) {
        const std::string stat = support::read_log("/proc/" + std::to_string(pid) + "/stat");
        // The second field is the program's name in brackets, which may itself hold blanks and
        // brackets. The state letter therefore stands two characters after the last closing
        // bracket: in "12 (a) b) S 1" it is S. A text without a bracket counts as not running.
        const size_t name_end = stat.rfind(')');
        return name_end != std::string::npos && name_end + 2 < stat.size() && stat[name_end + 2] != 'Z';
    }

    support::Display m_display;
    std::optional<support::SessionBus> m_bus;
};

TEST_F(NoticeHost, ConfirmGivesOneForOkAndZeroOtherwise) {
    support::Child confirm = call("ConfirmMsg", {"string:确认", "string:要继续签章吗？"});
    const std::string dialog = m_display.wait_for_window("^确认$");
    support::Child meanwhile = call("PlayAnimation", {"string:请稍候"});
    EXPECT_THAT(answer(meanwhile), testing::StartsWith("int32 ")) << "served while the dialog is open";
    // Shows that the second call was answered while the first still waited, not after its dialog
    // had closed.
    EXPECT_TRUE(confirm.process().running());
    m_display.press(dialog, "Return");
    EXPECT_EQ(answer(confirm), "int16 1");
    EXPECT_EQ(answered(call("ConfirmMsg", {"string:确认", "string:<b>不是标记</b>"}), "确认", "Escape"), "int16 0");
}

// The reply has two values, whether the prompt was accepted and the text. Return on an empty field
// and Escape both give an empty string, so the boolean alone tells them apart.
TEST_F(NoticeHost, PromptTellsAnEmptyAnswerFromNone) {
    EXPECT_EQ(answered(call("PromptMsg", {"string:口令", "string:请输入口令："}), "口令", "Return"),
              "boolean true\n   string \"\"");
    support::Child typed = call("PromptMsg", {"string:口令", "string:请输入口令："});
    const std::string prompt = m_display.wait_for_window("^口令$");
    m_display.type(prompt, "s3cret");
    m_display.press(prompt, "Return");
    EXPECT_EQ(answer(typed), "boolean true\n   string \"s3cret\"");
    EXPECT_EQ(answered(call("PromptMsg", {"string:口令", "string:请输入口令："}), "口令", "Escape"),
              "boolean false\n   string \"\"");
}

TEST_F(NoticeHost, AlertsWithEitherIcon) {
    // The third argument may be left out, as here. The reply holds no value, so Return and Escape
    // look the same to the caller.
    EXPECT_EQ(answered(call("AlertMsg", {"string:提示", "string:签章完成"}), "提示", "Return"), "");
    EXPECT_EQ(answered(call("AlertMsg", {"string:警告", "string:证书即将过期", "int32:2"}), "警告", "Escape"), "");
}

TEST_F(NoticeHost, ShowsOneWaitingNoticeAndEndsSoonAfterItsLastClient) {
    support::Child stop = call("StopAnimation", {"int32:0"});
    EXPECT_EQ(answer(stop), "") << "before any notice";
    support::Child first = call("PlayAnimation", {"string:正在签章，请稍候"});
    const std::string handle = answer(first);
    support::Child second = call("PlayAnimation", {"string:正在上传"});
    // A second notice joins the one that is up: both callers get the same handle.
    EXPECT_EQ(answer(second), handle);
    EXPECT_THAT(handle, testing::StartsWith("int32 "));
    ASSERT_TRUE(support::wait_until([&] { return m_display.find_window("^NoticeHost$").has_value(); }));

    // Has to be asked while the process still lives, as the name has no owner afterwards.
    const pid_t server = server_process();
    // The clock starts after the last caller has gone, so the time measured falls a little short
    // of the full idle time. The wide bounds of 3 and 12 seconds allow for that and for a slow
    // machine.
    const auto left = std::chrono::steady_clock::now();
    ASSERT_TRUE(support::wait_until([&] { return !platform::file_exists("/proc/" + std::to_string(server)); }));
    const auto lived_on = std::chrono::steady_clock::now() - left;
    EXPECT_GT(lived_on, std::chrono::seconds(3));
    EXPECT_LT(lived_on, std::chrono::seconds(12)) << "five idle seconds and one more";
}

TEST_F(NoticeHost, EndsAfterACallerThatLeftBeforeItsCallWasServed) {
    support::Child wake = call("StopAnimation");
    ASSERT_EQ(answer(wake), "");
    const pid_t server = server_process();
    // Held still while a caller sends without waiting for the reply and is gone, so that the call is served late.
    ASSERT_EQ(::kill(server, SIGSTOP), 0);
    // Without --print-reply dbus-send ends once the message is sent, although the stopped server
    // can't read it yet.
    support::Child gone({"dbus-send", "--session", "--type=method_call", "--dest=NoticeHost.MsgDlg", "/MsgDlg",
                         "NoticeHost.IMsgDlg.PlayAnimation", "string:请稍候"});
    // An expectation, not an assertion: returning from the test here would leave the server
    // stopped.
    EXPECT_EQ(gone.wait(), 0) << gone.errors();
    ASSERT_EQ(::kill(server, SIGCONT), 0);
    // The window proves that the late call was served. Its caller's departure is already past by
    // then, so a server that waited for that event would stay for good.
    ASSERT_TRUE(support::wait_until([&] { return m_display.find_window("^NoticeHost$").has_value(); }));
    EXPECT_TRUE(support::wait_until([&] { return !platform::file_exists("/proc/" + std::to_string(server)); },
                                    std::chrono::seconds(12)));
}

TEST_F(NoticeHost, GivesUpItsNameBeforeItEndsSoThatALateCallIsServed) {
    support::Child wake = call("StopAnimation");
    ASSERT_EQ(answer(wake), "");
    const pid_t idle = server_process();
    // NameHasOwner does not start the service, so polling it keeps the idle process from being
    // replaced too early.
    const auto named = [] {
        return support::run({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                             "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:NoticeHost.MsgDlg"})
                   .output.find("boolean true") != std::string::npos;
    };
    ASSERT_TRUE(support::wait_until([&] { return !named(); }));
    const auto freed = std::chrono::steady_clock::now();
    support::Child late = call("ConfirmMsg", {"string:稍后", "string:还在吗？"});
    const std::string dialog = m_display.wait_for_window("^稍后$");
    // The name was free while the old process still ran, so the bus started a new one for the late
    // call.
    EXPECT_NE(server_process(), idle);
    // Looks at the state, not for the folder in /proc, which stays until the ended process is
    // reaped.
    ASSERT_TRUE(support::wait_until([&] { return !running(idle); }));
    EXPECT_GT(std::chrono::steady_clock::now() - freed, std::chrono::milliseconds(500)) << "its last pause";
    m_display.press(dialog, "Return");
    EXPECT_EQ(answer(late), "int16 1");
}

/// A copy of NoticeHost installed under a prefix with a blank and a quote in its name, registered with `command`.
struct Registration {
    explicit Registration(const std::string& command) {
        // copy_file makes no folders, so the parents have to exist first.
        EXPECT_TRUE(platform::make_folders(program.parent_path()));
        std::filesystem::copy_file(support::built_program_folder() / "NoticeHost", program);
        registered = support::run({program, command}).status;
    }
    // The blank and the quote make the test fail if the path is written to the service file
    // without proper quoting.
    const platform::Path prefix = support::home() / "签章 it's";
    const platform::Path program = prefix / "lib" / "inkdesk" / "NoticeHost";
    int registered = -1;
};

/// A bus that knows NoticeHost only from this user's registration, made before the bus starts.
class RegisteredNoticeHost : protected Registration, public NoticeHost {
protected:
    // The order of the base classes matters: Registration writes the service file before
    // NoticeHost starts the bus. It also means that the registration runs before the test's
    // display exists.
    RegisteredNoticeHost() : Registration("/regserverperuser"), NoticeHost(user_services()) {}
};

TEST_F(RegisteredNoticeHost, IsStartedByTheSessionBusOfThisUser) {
    EXPECT_EQ(registered, 0);
    support::Child started = call("StopAnimation");
    ASSERT_EQ(answer(started), "");
    // The exe link names the file that really runs, which rules out the build's own NoticeHost.
    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(server_process()) + "/exe"), program);

    // The switches are taken with a dash or a slash and in different cases. Had the second one
    // counted, the service file would still be there.
    EXPECT_EQ(support::run({program, "-UnregServerPerUser", "/RegServerPerUser"}).status, 0) << "the first counts";
    EXPECT_FALSE(platform::file_exists(user_services() / "NoticeHost.MsgDlg.service"));
}

/// A bus that reads the services of the installation, as the session buses of all its users do.
class RegisteredForAllUsers : protected Registration, public NoticeHost {
protected:
    RegisteredForAllUsers() : Registration("-RegServer"), NoticeHost(installed_services()) {}
    platform::Path installed_services() const { return prefix / "share" / "dbus-1" / "services"; }
};

TEST_F(RegisteredForAllUsers, IsStartedFromTheServicesOfItsInstallation) {
    EXPECT_EQ(registered, 0);
    support::Child started = call("StopAnimation");
    ASSERT_EQ(answer(started), "");
    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(server_process()) + "/exe"), program);
    // Registering for all users leaves this user's own folder alone.
    EXPECT_FALSE(platform::file_exists(user_services() / "NoticeHost.MsgDlg.service"));

    EXPECT_EQ(support::run({program, "/unregserver"}).status, 0);
    EXPECT_FALSE(platform::file_exists(installed_services() / "NoticeHost.MsgDlg.service"));
}

}  // namespace
