// try-out sign, as ./run sign uses it: whatever becomes of the signing, it says so, and OUT holds a signed file or
// nothing. Nobody else sees what it signs: neither on its display nor in its request.

#include <gmock/gmock.h>

#include <csignal>
#include <cstdio>
#include <filesystem>

#include "common/app_folders.h"
#include "platform/socket.h"
#include "platform/text.h"
#include "support/display.h"
#include "support/files.h"
#include "support/home.h"
#include "support/programs.h"
#include "support/sample_pdf.h"

namespace {

using platform::Path;
using testing::HasSubstr;
using testing::Not;

Path try_out() {
    return support::sim_folder() / "try-out";
}

Path kept_folder() {
    return support::home() / "留存";
}

// Passing the kept folder puts the kept copies under the test's home, where the tests look for
// them by name. Tests that start try-out themselves leave the option out.
std::vector<std::string> sign_command(const Path& in, const Path& out) {
    return {try_out(), "--keep", kept_folder(), "sign", in, out};
}

/// The reader that a try-out runs, found as ps would find it.
std::optional<pid_t> reader_of(pid_t parent) {
    // Entries of /proc that are not processes drop out by themselves: they give no stat to read,
    // or, like "self", a stat that begins with a number and not with the entry's name.
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        // A process may end between the listing and this read; its stat then counts as empty and
        // matches nothing.
        const Bytes bytes = platform::read_file(entry.path() / "stat").value_or(Bytes());
        const std::string stat(as_text(bytes));
        // A stat line reads "4321 (InkDesk) S 4300 ...". The name may itself hold spaces or
        // brackets, so the fields are counted from the last ") ". Here that is index 13; two
        // further on stands "S", which %*c skips without counting it, and %d takes 4300 as the
        // parent. Hence one conversion is success.
        const size_t name_end = stat.rfind(") ");
        int parent_of_entry = 0;
        if (stat.starts_with(entry.path().filename().native() + " (InkDesk)") && name_end != std::string::npos &&
            std::sscanf(stat.c_str() + name_end + 2, "%*c %d", &parent_of_entry) == 1 && parent_of_entry == parent)
            return std::stoi(entry.path().filename());
    }
    // Only a direct child counts; a reader started through a process in between would not be
    // found.
    return std::nullopt;
}

Path sample(const Path& name = "合同.pdf") {
    return support::SamplePdf{{support::SamplePage()}}.save(name);
}

TEST(TryOutSign, SaysWhyOutCannotBeWrittenAndKeepsTheSignedCopy) {
    // /dev/full opens like any file, but every write to it fails for lack of space, so the failure
    // comes when OUT is written and not when it is opened.
    const support::Finished full = support::run(sign_command(sample(), "/dev/full"));
    EXPECT_EQ(full.status, 1);
    // The kept copy takes its name from the input, not from OUT.
    const Path kept = kept_folder() / "合同.pdf";
    EXPECT_THAT(full.errors, HasSubstr("no room on the device for /dev/full; the signed copy is at " + kept.native()));
    EXPECT_THAT(support::run({"pdfsig", kept}).output, HasSubstr("Signature is Valid."));
    EXPECT_EQ(support::mode_of(kept_folder()) & 0777, 0700U) << "the kept copies are this user's alone";

    // A plain file stands where OUT's folder should be. That fails even for root, whom a folder's
    // permissions would not stop.
    const Path nowhere = support::write_file("一个文件", {}) / "x.pdf";
    // Another input name gives another kept copy, so the one from the first run cannot be mistaken
    // for this one.
    const support::Finished missing = support::run(sign_command(sample("二.pdf"), nowhere));
    EXPECT_EQ(missing.status, 1);
    EXPECT_THAT(missing.errors, HasSubstr("cannot write " + nowhere.native() +
                                          ": Not a directory; the "
                                          "signed copy is at " +
                                          (kept_folder() / "二.pdf").native()));
}

TEST(TryOutSign, TakesPathsFromWhereItRunsAndMakesTheFoldersOfOut) {
    sample("合同 副本.pdf");
    // env -C changes the folder before try-out starts, so both relative names count from the home.
    // The folder 签好的 does not exist yet.
    const support::Finished signed_copy =
        support::run({"env", "-C", support::home(), try_out(), "sign", "合同 副本.pdf", "签好的/副本.pdf"});
    EXPECT_EQ(signed_copy.status, 0) << signed_copy.output << signed_copy.errors;
    EXPECT_THAT(signed_copy.output, HasSubstr("Signed file: " + (support::home() / "签好的/副本.pdf").native()));
    EXPECT_THAT(support::run({"pdfsig", support::home() / "签好的/副本.pdf"}).output, HasSubstr("Signature is Valid."));
    EXPECT_THAT(signed_copy.output + signed_copy.errors, Not(HasSubstr("Result:")));
}

TEST(TryOutSign, SignsASignedCopyAgainBesideItsSignature) {
    const Path once = support::home() / "一.pdf";
    const Path twice = support::home() / "二.pdf";
    ASSERT_EQ(support::run({try_out(), "sign", sample(), once}).status, 0);
    const support::Finished again = support::run({try_out(), "sign", once, twice});
    EXPECT_EQ(again.status, 0) << again.errors;
    // Without the certificate check, what is left is whether the signed bytes are unchanged. A
    // second signing that rewrote the file, instead of adding to it, would make the first
    // signature invalid.
    const std::string said = support::run({"pdfsig", "-nocert", twice}).output;
    EXPECT_THAT(said, HasSubstr("Signature #2:"));
    EXPECT_THAT(said, Not(HasSubstr("Signature is Invalid")));
}

TEST(TryOutSign, RefusesAtOnceAFileThatNeedsAPasswordToOpen) {
    const Path locked = support::home() / "加密.pdf";
    // The first password is the one needed to open the file, the second the owner's; 256 is the
    // key length, and "--" ends the encryption options.
    ASSERT_EQ(support::run({"qpdf", "--encrypt", "secret", "owner", "256", "--", sample(), locked}).status, 0);
    const Path out = support::home() / "加密-signed.pdf";
    const support::Finished refused = support::run(sign_command(locked, out));
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.errors, HasSubstr(locked.native() + " needs a password to open."));
    EXPECT_THAT(refused.errors, HasSubstr("qpdf --password=PASSWORD --decrypt '" + locked.native() + "'"));
    EXPECT_FALSE(platform::file_exists(out));
}

TEST(TryOutSign, PrintsWhatTheReaderSaysAndTheReasonsInItsLog) {
    // A file of 10 MB or more is refused as it opens; no sign field follows.
    const Path big = sample("大.pdf");
    // The old bytes are read in full before the file is overwritten. Ten million spaces after them
    // put the size above ten million bytes, however small the sample is.
    support::write_file(big, concat({support::read_bytes(big), Bytes(10'000'000, ' ')}));
    const support::Finished refused = support::run(sign_command(big, support::home() / "大-signed.pdf"));
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.errors, HasSubstr("the reader says: 文件太大，只能打开小于10M的文件"));

    // The library reads classic cross-reference tables only.
    const Path streams = support::home() / "流.pdf";
    // Object streams need a cross-reference stream, so qpdf writes a valid file without the
    // classic table.
    ASSERT_EQ(support::run({"qpdf", "--object-streams=generate", sample(), streams}).status, 0);
    const support::Finished failed = support::run(sign_command(streams, support::home() / "流-signed.pdf"));
    EXPECT_EQ(failed.status, 1);
    EXPECT_THAT(failed.errors, HasSubstr("the reader says: 签名失败，详细错误信息请参考日志！"));
    EXPECT_THAT(failed.errors, HasSubstr("rv = 114 (没有找到PDF文档的交叉引用表!)"));
    EXPECT_THAT(failed.errors, HasSubstr("iconv -f GBK -t UTF-8 '" + (get_log_folder("") / "InkDesk.log").native()));
    EXPECT_FALSE(platform::file_exists(support::home() / "流-signed.pdf"));
}

TEST(TryOutSign, SaysAtOnceThatTheReaderEndedBeforeItSigned) {
    const Path out = support::home() / "签好.pdf";
    // The signing runs beside the test, which has to step in halfway; support::run would return
    // only after the end.
    support::Child signing(sign_command(sample(), out));
    const Path log = get_log_folder("") / "InkDesk.log";
    // The capture dialog has opened.
    ASSERT_TRUE(
        support::wait_until([&] { return support::read_log(log).find("accquire sign script.") != std::string::npos; }));
    const std::optional<pid_t> reader = reader_of(signing.process().pid());
    ASSERT_TRUE(reader);
    // Its request came in a file, which it has read and deleted, and not on its command line, which anyone may read.
    const std::string command_line =
        to_text(platform::read_file(platform::formatted("/proc/%d/cmdline", *reader)).value());
    // The arguments in cmdline are separated by NUL bytes. The explicit length 5 keeps the NUL in
    // the string, so "-ini" must end its argument; a longer option that merely begins so does not
    // match.
    EXPECT_THAT(command_line, HasSubstr(std::string("-ini\0", 5)));
    EXPECT_THAT(command_line, Not(HasSubstr("eyJ")));
    // This looks while the reader still runs, so a request file removed only in the clean-up at
    // the end would be found here.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(support::home()))
        EXPECT_THAT(entry.path().filename().native(), Not(HasSubstr("vemo_mhq_request")));
    // SIGKILL cannot be caught, so the reader has no chance to report anything; try-out must learn
    // of the end by watching the process.
    kill(*reader, SIGKILL);

    EXPECT_EQ(signing.wait(), 1);
    EXPECT_THAT(signing.errors(),
                HasSubstr("the reader ended (killed by signal 9 (SIGKILL)) before the signed file was "
                          "written; " +
                          out.native() + " was not written"));
    // The end of the reader must be noticed as such, not through a time limit that runs out.
    EXPECT_THAT(signing.errors(), Not(HasSubstr("waited in vain")));
    EXPECT_FALSE(platform::file_exists(out));
}

TEST(TryOutSign, SaysThatItWasInterrupted) {
    const Path out = support::home() / "签好.pdf";
    support::Child signing(sign_command(sample(), out));
    const Path log = get_log_folder("") / "InkDesk.log";
    ASSERT_TRUE(
        support::wait_until([&] { return support::read_log(log).find("accquire sign script.") != std::string::npos; }));
    signing.process().send_signal(SIGINT);

    // The shell's convention for an end by signal: SIGINT is 2, so the status is 130.
    EXPECT_EQ(signing.wait(), 128 + SIGINT);
    EXPECT_THAT(signing.errors(), HasSubstr("try-out: interrupted; the reader and the server are ended"));
    // Here try-out ends the reader itself, and must not report that as the reader's own failure,
    // as in the test before.
    EXPECT_THAT(signing.errors(), Not(HasSubstr("killed by signal")));
    EXPECT_FALSE(platform::file_exists(out));
}

TEST(TryOutDisplay, AdmitsOnlyTheProgramsGivenItsCookie) {
    const support::Display display;
    // The display must be up before this line: a path cannot be made from the null pointer that an
    // unset variable gives.
    const Path cookie = std::getenv("XAUTHORITY");
    EXPECT_EQ(support::mode_of(cookie) & 0777, 0600U);
    // This shows that the display answers, so the refusal below comes from the missing cookie.
    // There, env takes away XAUTHORITY alone and leaves DISPLAY as it is.
    EXPECT_EQ(support::run({"xdpyinfo"}).status, 0);
    const support::Finished stranger = support::run({"env", "-u", "XAUTHORITY", "xdpyinfo"});
    EXPECT_NE(stranger.status, 0);
    EXPECT_THAT(stranger.errors, HasSubstr("Authorization required"));
}

/// A test's servers, and the browser driver that takes commands from whoever connects, listen where no other local
/// user reaches them: the processes of other users share the loopback of the process that started the tests.
TEST(TestLoopback, IsOutOfReachOfOtherUsers) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give the tests a loopback of their own";
    // Port 0 lets the kernel choose a free port, which is then read back. Nothing accepts the
    // connections; the kernel completes them for a listening socket.
    const platform::Descriptor listener = platform::listen_on_loopback(0);
    const std::string port = std::to_string(platform::local_port(listener));
    // The argument is a command prefix, run before setpriv gives up root, because entering another
    // network namespace needs that privilege. bash exits with an error if it cannot open the
    // connection, so status 0 means that the port was reached.
    const auto connect_as = [&](std::vector<std::string> user) {
        user.insert(user.end(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--", "bash", "-c",
                                 "exec 3<>/dev/tcp/127.0.0.1/" + port});
        return support::run(user).status;
    };
    // Without this success, the failure expected next could as well come from a broken command.
    EXPECT_EQ(connect_as({}), 0) << "a child of the test reaches it";
    EXPECT_NE(connect_as({"nsenter", platform::formatted("--net=/proc/%d/ns/net", getppid())}), 0)
        << "another user's process reaches it";
}

}  // namespace
