/*
 * Starts real reader processes and checks what they leave behind: exit codes, logs, result files,
 * crash reports and stored keys. Each test makes its own Reader, changes the settings before the
 * first start, and synchronises on log lines or windows. Second starts of the same program play
 * the part of another caller, handing over a request or asking the reader to close. The result
 * file is read only after the reader has ended, since it is written on the way out.
 */
#include "support/reader.h"

#include <gmock/gmock.h>

#include <csignal>

#include "common/app_folders.h"
#include "common/base64.h"
#include "common/reader_instance.h"
#include "platform/folders.h"
#include "platform/key_tree.h"
#include "platform/socket.h"
#include "support/files.h"
#include "support/home.h"
#include "support/sample_pdf.h"

namespace {

namespace key_tree = platform::key_tree;
using platform::Path;
using support::Reader;
using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// The field is on page 2, so the document needs at least two pages. The ID number is there to be
// searched for in the log, where it must not appear.
constexpr char kOneField[] =
    R"({"DocID":"合同一","SigSetting":[{"Name":"张三","IDCard":{"IDNumber":"110101199003077777"},
    "SigPos":{"SignPage":"2","SigLeft":"100","SigBottom":"200","SigWidth":"120","SigHeight":"60"}}]})";

Path contract(const Path& name = "合同 一.pdf") {
    return support::SamplePdf{std::vector(3, support::SamplePage().text(100, 500, "Signed"))}.save(name);
}

// Looked up for an empty cache path and not through Reader::log, which reads AppConfig.ini and so
// would be no use once a test has broken or removed that file.
Path crash_report() {
    return get_log_folder({}) / "InkDesk_CrashDump.dmp";
}

TEST(Reader, TakesARequestAndLeavesItsResultWhenASecondStartClosesIt) {
    Reader reader;
    reader.configure("PopWhenExist", "0");
    reader.open(contract(), kOneField);
    // open() returns as soon as the file is named in the log; this later line shows that the
    // request's field has been read as well.
    reader.wait_for_log("Ini:signpage = 2");
    EXPECT_FALSE(platform::file_exists(reader.result_file()));
    reader.close();

    const Json::Value result = reader.result();
    // ElementsAre pins the full set of members, in the sorted order that JsonCpp gives them. With
    // no field signed there is no SigResult among them.
    EXPECT_THAT(result.getMemberNames(), ElementsAre("DocID", "SignPDF", "Version"));
    EXPECT_EQ(result["DocID"], "合同一");
    EXPECT_EQ(result["Version"], "2.0.0.0");
    EXPECT_EQ(support::mode_of(reader.result_file()), 0600u);
    // Element 1 of arguments_for is the encoded request, so the log may hold neither the ID number
    // in plain text nor the whole request in base64.
    EXPECT_THAT(reader.log(),
                AllOf(HasSubstr("create_global_params success!"), HasSubstr("张三"), HasSubstr("Finish to log......"),
                      Not(HasSubstr("110101199003077777")), Not(HasSubstr(Reader::arguments_for("", kOneField)[1]))));
    EXPECT_TRUE(key_tree::get_number(R"(software\inkdesk\et)", "repact"));
}

TEST(Reader, RefusedParametersOpenNothingAndSaySo) {
    const support::Display display;
    Reader reader;
    // Plain start() is used because open() would wait for an "open file" line, which a refused
    // request must not produce.
    reader.start(Reader::arguments_for(contract(), R"({"SubmitDoc":1})"));
    display.press(reader.message_box(), "Return");
    reader.close();
    EXPECT_THAT(reader.log(),
                AllOf(HasSubstr(R"(json "SubmitDoc" is not a string parameter)"),
                      HasSubstr("parse input json param failed, rv = 0x0F010006"), Not(HasSubstr("open file = "))));
}

TEST(Reader, AMessageBoxClosesByItselfWhenItsCountdownEnds) {
    Reader reader;
    reader.configure("MsgAutoClose", "1");
    // No file of this name has been made, so a message box comes up. No key is pressed in this
    // test; the box has to go away by itself.
    reader.open(support::home() / "missing.pdf", "{}");
    reader.close();
    EXPECT_THAT(reader.log("MHQMsg.log"), HasSubstr("Dialog  pos:left = ["));
}

TEST(Reader, AsksBeforeLeavingAFieldUnsigned) {
    const support::Display display;
    Reader reader;
    reader.open(contract(), kOneField);
    reader.wait_for_log("Ini:signpage = 2");

    // Status 0 says only that the request to close was delivered. The reader then asks its
    // question, and Escape keeps it running.
    ASSERT_EQ(reader.start_again({"-close"}).status, 0);
    display.press(reader.message_box(), "Escape");
    // Only a reader that has stayed takes this.
    ASSERT_EQ(reader.start_again({contract("other.pdf")}).status, 0);
    EXPECT_FALSE(platform::file_exists(reader.result_file()));

    display.press(reader.main_window(), "alt+F4");
    display.press(reader.message_box(), "Return");
    EXPECT_EQ(reader.wait(), 0);
    // The second document came without parameters, and the result still carries the first
    // request's DocID.
    EXPECT_EQ(reader.result()["DocID"], "合同一");
}

TEST(Reader, AHandedOverRequestComesThroughAFileRelativeToItsOwnFolder) {
    Reader reader;
    reader.open(contract(), kOneField);
    contract("inbox/second.pdf");
    const Path parameters = support::write_file("inbox/parameters", base64_encode(R"({"DocID":"第二"})"));

    const Path inbox = parameters.parent_path();
    // env -C sets the working directory of the second start only. Both relative names must
    // therefore be resolved against the inbox, not against the folder of the reader that is
    // already running.
    ASSERT_EQ(
        support::run({"env", "-C", inbox, reader.folder() / "InkDesk", "second.pdf", "-ini", "parameters"}).status, 0);
    // No question is asked: the first request's field has gone with it.
    reader.close();

    EXPECT_THAT(reader.log(), HasSubstr("open file = " + (inbox / "second.pdf").native()));
    // The parameters file is used up: it must be gone after the request has been taken.
    EXPECT_FALSE(platform::file_exists(parameters));
    EXPECT_EQ(reader.result()["DocID"], "第二");
}

TEST(Reader, OutlastsRubbishOnItsSocket) {
    Reader reader;
    reader.open(contract(), "{}");
    // Each message gets a connection of its own. The proof of survival is close(), which needs the
    // reader to take a further command line and to exit with 0.
    for (const char* message :
         {"", "00", "00000002 00000006 2d636c6f7365", "00000001 ffffffff", "00000001 00000009 41"}) {
        const auto connection = platform::connect_unix(platform::runtime_folder() / "inkdesk");
        ASSERT_EQ(platform::write_all(connection.get(), support::hex(message)), platform::IoResult::kDone);
    }
    reader.close();
}

TEST(Reader, OnlyALockHolderThatTakesNoCommandLinesIsEnded) {
    Reader reader;
    reader.open(contract(), "{}");
    EXPECT_EQ(running_reader(), reader.child().process().pid());
    // The running reader accepts the command line, so the claim comes back empty and the reader is
    // left alone.
    EXPECT_FALSE(ReaderInstance::claim_or_hand_over({"/", {}}, {}));
    EXPECT_TRUE(reader.child().process().running());

    // Without its socket file the reader still holds the lock but can no longer be reached. After
    // 200 milliseconds the claim ends it and takes its place; the exit status is 128 + 9 = 137.
    platform::remove_file(platform::runtime_folder() / "inkdesk");
    const auto instance = ReaderInstance::claim_or_hand_over({"/", {}}, std::chrono::milliseconds(200));
    ASSERT_TRUE(instance);
    EXPECT_GE(instance->listener(), 0);
    EXPECT_EQ(reader.wait(), 128 + SIGKILL);
}

TEST(Reader, AStartThatMeetsAClosingReaderBecomesTheReader) {
    // The test process itself holds the claim here and never answers. Once the listener is
    // readable, the new start has knocked; dropping the claim then leaves it to become the reader.
    // open() would not do, as its log line cannot come while the claim is held.
    auto closing = ReaderInstance::claim_or_hand_over({});
    Reader reader;
    reader.start(Reader::arguments_for(contract(), R"({"DocID":"late"})"));
    ASSERT_EQ(platform::wait_readable(closing->listener(), support::kPatience), platform::IoResult::kDone);
    closing.reset();

    reader.wait_for_log("open file = ");
    reader.close();
    EXPECT_EQ(reader.result()["DocID"], "late");
}

TEST(Reader, ABrokenInstallationGivesOneLineAndAReport) {
    const Reader reader;
    const auto expect_failure = [&](const char* code) {
        const support::Finished run = reader.start_again({});
        EXPECT_EQ(run.status, 1);
        // The pattern must match the whole of the error output, and [^\n] cannot cross a line end,
        // so exactly one line is allowed.
        EXPECT_THAT(run.errors, testing::MatchesRegex(std::string("InkDesk: [^\n]*") + code + "\\)\n"));
        EXPECT_THAT(support::read_log(crash_report()), HasSubstr(std::string("code: ") + code));
        EXPECT_EQ(support::mode_of(crash_report()), 0600u);
    };
    // /dev/null is not a folder, so no cache folder can be made below it. The missing settings
    // file is tried second, because removing it ends what can be tested with a bad setting.
    support::write_file(reader.folder() / "AppConfig.ini", "[InkDesk]\nCachePath=/dev/null/\n");
    expect_failure("0x02020003");
    platform::remove_file(reader.folder() / "AppConfig.ini");
    expect_failure("0x02020002");
}

TEST(Reader, ACrashLeavesABacktraceAndNoResult) {
    Reader reader;
    reader.open(contract(), "{}");
    reader.child().process().send_signal(SIGABRT);
    EXPECT_NE(reader.wait(), 0);
    EXPECT_THAT(support::read_log(crash_report()), AllOf(HasSubstr("signal: 6\nbacktrace:\n"), HasSubstr("InkDesk(")));
    EXPECT_FALSE(platform::file_exists(reader.result_file()));
}

TEST(Reader, UninstallingRemovesOnlyWhatIsOurs) {
    constexpr char kChoice[] = R"(Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\.pdf)";
    // Three keys are planted: the program's own history, a choice of another program for .pdf, and
    // a .pdf class that points to this one. Installing must keep the history; uninstalling must
    // remove the first and the last but leave the other program's choice.
    ASSERT_TRUE(key_tree::set(R"(software\inkdesk\history)") && key_tree::set(kChoice, {{"ProgId", "another"}}) &&
                key_tree::set(R"(Software\Classes\.pdf)", {{"", "inkdesk.document"}}));
    const Reader reader;

    EXPECT_EQ(reader.start_again({"/INST"}).status, 0);
    EXPECT_TRUE(key_tree::exists(R"(software\inkdesk\history)"));
    EXPECT_EQ(reader.start_again({"/Uninst"}).status, 0);
    EXPECT_FALSE(key_tree::exists(R"(software\inkdesk)"));
    EXPECT_FALSE(key_tree::get_text(R"(Software\Classes\.pdf)", ""));
    EXPECT_EQ(key_tree::get_text(kChoice, "ProgId"), "another");
    EXPECT_FALSE(platform::file_exists(reader.result_file()));
}

TEST(Reader, TheStartPageMayAskForTheOpenDialog) {
    const support::Display display;
    Reader reader;
    support::write_file(reader.folder() / "cfg.ini", "[url]\nsoftmain=首页.html\n");
    // The link is stretched over the whole page, so a click anywhere in the page hits it.
    support::write_file(
        reader.folder() / "首页.html",
        "<script>alert('unseen')</script><a href='inkdesk:open-file' style='position:fixed; inset:0'></a>");
    const Path pdf = contract("chosen.pdf");
    reader.start({});

    reader.main_window();
    // The click is repeated because an early one may come before the page is laid out.
    ASSERT_TRUE(support::wait_until([&] {
        display.click({50, 600});
        return display.find_window("^打开$").has_value();
    }));
    const std::string dialog = display.wait_for_window("^打开$");
    // A bare name is typed; the wait below proves that it led to the full path of the saved
    // contract.
    display.type(dialog, "chosen.pdf");
    display.press(dialog, "Return");
    reader.wait_for_log("open file = " + pdf.native());
    reader.close();
}

}  // namespace
