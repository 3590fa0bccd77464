/*
 * Runs the main frame with command lines, clicks, drops and window messages, then checks what it
 * shows, which files it leaves and what result it writes. The fixture builds the frame at the
 * first command line, records message boxes instead of showing them, and imitates a signature by
 * appending a comment to the document. Storing a signed file and opening a dropped one happen
 * later in the event loop, so tests wait for a visible effect before they check. The result is
 * read after the frame has been destroyed.
 */
#include "main_frame.h"

#include <gmock/gmock.h>

#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QTabBar>
#include <QTest>
#include <QToolBar>

#include "common/app_folders.h"
#include "common/base64.h"
#include "common/json.h"
#include "common/sign_input.h"
#include "docview/vview_pdf_ctx.h"
#include "password_dialog.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "side_pages.h"
#include "support/application.h"
#include "support/files.h"
#include "support/home.h"
#include "support/message_recorder.h"
#include "support/sample_pdf.h"
#include "support/wait.h"
#include "vdoc_pdf.h"

namespace {

using platform::Path;
using support::Application;
using support::read_bytes;
using support::SamplePage;
using support::SamplePdf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// The outline points at pages 1 and 3, so a click on its second entry visibly leaves the first
// page.
Path contract(const Path& name = "合同.pdf") {
    return SamplePdf{std::vector(3, SamplePage()), {{"第一章", 1, {}}, {"第三章", 3, {}}}}.save(name);
}

/// Parameters with a sign field on each of the first `fields` pages, and further members.
std::string parameters(int fields, const std::string& more = R"("DocID":"D")") {
    std::string list;
    for (int page = 1; page <= fields; ++page)
        list += std::string(list.empty() ? "" : ",") + R"({"SigPos":{"SigLeft":"9","SigBottom":"9","SignPage":")" +
                std::to_string(page) + "\"}}";
    // A comma always precedes the further members, so `more` must hold at least one or the text is
    // not valid JSON.
    return R"({"SigSetting":[)" + list + "]," + more + "}";
}

// The folder travels in base64 and the base name has no extension; the document then ends up as
// 签好.pdf in that folder.
std::string output_to(const Path& folder) {
    return R"("OutFilePath":{"BaseName":"签好","Path":")" + base64_encode(folder.native()) + "\"}";
}

class Frame : public testing::Test {
protected:
    Frame() {
        context.config.read_values();
        // Tests that want a message or a closing frame after a signature send their own
        // PopAndClose with the request.
        context.config.PopAndClose = 0;
        // Answers at once, so no modal box stops a test. Tests that expect several rounds of
        // messages empty the list in between.
        context.messages.set_dialog([this](const std::string& text, MSG_LEVEL) {
            boxes.push_back(text);
            return MHQMsg::kOk;
        });
    }

    // Later calls reach the same window, like further command lines sent to a running reader.
    // After `frame.reset()` the next call builds a new frame with the accepting verifier again.
    // Gives false when the request is refused.
    bool run(std::vector<std::string> arguments) {
        if (!frame) {
            frame.emplace(context);
            // The signatures here are made up; the check of really signed files is tested end to end.
            frame->signed_documents().set_verifier([](const Path&) {
                return SignedDocuments::Verdict{"签名人：张三", MSG_SUCCESS};
            });
            frame->resize(1200, 800);
            frame->show();
        }
        return frame->ProcessCommandLine({"/", std::move(arguments)});
    }

    bool open(const Path& pdf, const std::string& json) { return run({pdf, base64_encode(json)}); }

    // Needs an open document, since the pointer is not checked.
    MHQDocument& active() { return *frame->documents().active_document(); }
    int tab_count() { return frame->findChild<QTabBar*>()->count(); }
    std::string page_number() { return frame->findChild<QLabel*>("page_number")->text().toStdString(); }

    QAction& action(const char* label) {
        // Compares only the start, so a label may carry more text behind it. A label that is not
        // found throws, which fails the test with its name.
        for (QAction* candidate : frame->actions()) {
            if (candidate->text().startsWith(label))
                return *candidate;
        }
        throw std::runtime_error(label);
    }

    /// Does what the page view does after a signature, with a comment in its place. Gives the working file.
    Path post_signature(const char* code = result_code::kSigned) {
        // Starts from the document now shown, so a second signature contains the first. The bytes
        // are kept for comparing with what gets stored.
        signed_bytes = concat({read_bytes(active().GetPath()), "% signed\n"});
        Path working = platform::create_unique_file(platform::temp_folder(), "vemo", ".tmp", signed_bytes).value();
        // A signature leaves an entry in the result and uses up a field. The request must
        // therefore still have a field, as `pop_back` on an empty list is undefined.
        active().request().result.add({.Result = code});
        active().request().sign_fields.pop_back();
        frame->post_signed_document(working, active().GetPath());
        return working;
    }

    void sign(const char* code = result_code::kSigned) {
        const Path working = post_signature(code);
        // The working file vanishes once the frame has dealt with it, so its absence tells that
        // the posted message was handled.
        ASSERT_TRUE(Application::run_until([&] { return !platform::file_exists(working); }));
    }

    Json::Value exit_and_read_result() {
        // The result is read only after the frame is gone, so this has to come first. Afterwards
        // `active()` and `action()` must not be used until another `run()`.
        frame.reset();
        return json::read(as_text(base64_decode(as_text(read_bytes(result_file_path("")))))).value();
    }

    // Members are destroyed from the bottom up, so the frame goes before the context and the
    // application it was built on.
    Application application;
    ReaderContext context;
    std::optional<CMainFrame> frame;
    std::vector<std::string> boxes;
    Bytes signed_bytes;
};

// Holds the document itself, or only its path when the request named an output place.
Bytes sign_pdf_of(const Json::Value& result) {
    return base64_decode(result["SignPDF"].asString());
}

TEST_F(Frame, TellsWhyAFileDoesNotOpen) {
    Bytes largest = read_bytes(contract());
    // Spaces after the end of the document bring it to 9,999,999 bytes, the largest size here that
    // still opens. The case below adds one byte and is refused as too large.
    largest.resize(9'999'999, ' ');
    const std::pair<Path, const char*> cases[] = {
        {support::write_file("notes.txt", "text"), "只能打开PDF文件"},
        {support::write_file("large.pdf", concat({largest, " "})), "文件太大"},
        {support::write_file("broken.pdf", "not a document"), "无法打开文件"},
        {support::home() / "missing.pdf", "无法打开文件"},
    };
    for (const auto& [path, message] : cases) {
        // Taking the boxes out for each case shows that every failure gives exactly one message.
        run({path});
        EXPECT_THAT(std::exchange(boxes, {}), ElementsAre(HasSubstr(message))) << path;
    }
    EXPECT_EQ(tab_count(), 0);
    EXPECT_FALSE(action("手写签名").isEnabled());

    // With this value the same failure stays silent. The second file also shows that an extension
    // in capitals is accepted.
    context.config.HidePopMessage = 4;
    run({cases[0].first});
    run({support::write_file("largest.PDF", largest)});
    EXPECT_THAT(boxes, IsEmpty());
    EXPECT_EQ(tab_count(), 1);
}

TEST_F(Frame, EachDocumentHasItsOwnTabPageNumberAndFields) {
    const Path first = contract();
    open(first, parameters(2));
    ASSERT_TRUE(Application::run_until([&] { return page_number() == "1 / 3"; }));
    auto* outline = frame->findChild<QTreeWidget*>("outline");
    // The second entry of the outline leads to page 3.
    QTest::mouseClick(outline->viewport(), Qt::LeftButton, {},
                      outline->visualItemRect(outline->topLevelItem(1)).center());
    EXPECT_EQ(page_number(), "3 / 3");
    action("选择文本").trigger();

    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(SamplePdf{{SamplePage()}}.save("other.pdf").c_str())});
    // With Shift held, Qt proposes a move. The frame has to turn it into a copy, because after a
    // move the source of the drag may delete its file.
    QDragEnterEvent enter({9, 9}, Qt::CopyAction | Qt::MoveAction, &dropped, Qt::LeftButton, Qt::ShiftModifier);
    QDropEvent drop({9, 9}, Qt::CopyAction | Qt::MoveAction, &dropped, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(&*frame, &enter);
    QApplication::sendEvent(&*frame, &drop);
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    // The dropped file is opened after the event has returned, hence the wait.
    ASSERT_TRUE(Application::run_until([&] { return tab_count() == 2; }));
    EXPECT_EQ(page_number(), "1 / 1");
    EXPECT_THAT(active().request().sign_fields, IsEmpty());
    EXPECT_FALSE(action("选择文本").isChecked());

    // The extra "." spells the same file differently. Its tab comes back to the front with its
    // page, fields and text mode, and no third tab appears.
    run({first.parent_path() / "." / first.filename()});
    EXPECT_EQ(tab_count(), 2);
    EXPECT_EQ(page_number(), "3 / 3");
    EXPECT_EQ(active().request().sign_fields.size(), 2u);
    EXPECT_TRUE(action("选择文本").isChecked());

    action("关闭").trigger();
    ASSERT_TRUE(Application::run_until([&] { return tab_count() == 1; }));
    EXPECT_EQ(active().GetTitle(), "other");
    // The request's DocID is still in the result although its document has been closed.
    EXPECT_EQ(exit_and_read_result()["DocID"], "D");
}

TEST_F(Frame, TabsKeepTheEndsOfLongNamesAndShowTheWholeNameAsTheirTip) {
    // Builds the frame directly, because `run()` would make it 1200 wide. Twelve long names do not
    // fit into 900, so the tabs have to shorten them.
    QTabBar& tabs = *frame.emplace(context).findChild<QTabBar*>();
    frame->resize(900, 600);
    frame->show();
    std::vector<Path> opened;
    for (int number = 1; number <= 12; ++number) {
        opened.push_back(
            SamplePdf{{SamplePage()}}.save(platform::formatted("采购合同第%02d号补充协议终稿.pdf", number)));
        run({opened.back()});
    }
    ASSERT_TRUE(Application::run_until([&] { return tab_count() == 12; }));
    // The cut is in the middle: the start up to the first digit and the whole end stay readable
    // around the ellipsis. As the second digit is lost, the tip has to tell 01 from 02.
    const QString kept = QString("采购合同第0") + QChar(0x2026) + "补充协议终稿";
    for (int index = 0; index < tab_count(); ++index) {
        EXPECT_GE(tabs.tabRect(index).width(), tabs.fontMetrics().horizontalAdvance(kept)) << index;
        EXPECT_THAT(tabs.tabToolTip(index).toStdString(), HasSubstr(opened[static_cast<size_t>(index)].native()));
    }
}

TEST_F(Frame, ADocumentSentByAPageIsNamedAsTheRequestNamesIt) {
    // The prefix marks the file as one sent by a page. The rest of its name is made up to be
    // unique and would mean nothing on a tab.
    const Path sent = platform::create_unique_file(platform::temp_folder(), kSentPdfPrefix, ".pdf",
                                                   read_bytes(SamplePdf{{SamplePage()}}.save("x.pdf")))
                          .value();
    open(sent, parameters(1, R"("DocID":"DEMO-0001")"));
    ASSERT_EQ(tab_count(), 1);
    EXPECT_EQ(frame->findChild<QTabBar*>()->tabText(0), "DEMO-0001");
}

TEST_F(Frame, ALaterRequestStartsAfreshUnlessItIsRefused) {
    const Path pdf = contract();
    open(pdf, parameters(3, R"("DocID":"first","IsDelete":"true")"));
    sign();
    // A refused request changes nothing: the first one stays in force with its DocID.
    EXPECT_FALSE(open(pdf, R"({"DocID":"refused","OutPDF":0})"));
    EXPECT_EQ(active().request().param.DocID, "first");

    // An accepted request for the same document replaces the first one in the same tab. The
    // signature already made, the DocID and IsDelete are all forgotten, so the result is empty and
    // the file stays.
    open(pdf, parameters(1, R"("OutPDF":"1")"));
    EXPECT_EQ(tab_count(), 1);
    EXPECT_EQ(active().request().sign_fields.size(), 1u);
    EXPECT_EQ(exit_and_read_result(), json::read(R"({"DocID":"","SignPDF":"","Version":"2.0.0.0"})"));
    EXPECT_TRUE(platform::file_exists(pdf));
}

TEST_F(Frame, SignaturesGoToTheOutputPlaceWhichIsThenShown) {
    const Path input = contract();
    const Bytes unsigned_bytes = read_bytes(input);
    const Path output = support::home() / "签好.pdf";
    open(input, parameters(2, output_to(support::home())));
    ASSERT_TRUE(Application::run_until([&] { return page_number() == "1 / 3"; }));
    // Leaves page 1, so that the check after the signature can tell whether the page is kept when
    // the output replaces the input on screen.
    action("下一页").trigger();

    sign();
    EXPECT_EQ(active().GetPath(), output);
    EXPECT_EQ(active().request().sign_fields.size(), 1u);
    EXPECT_TRUE(Application::run_until([&] { return page_number() == "2 / 3"; }));
    // This signature is added to the output file, which is now the active document; the input is
    // not read again.
    sign();
    EXPECT_THAT(active().request().sign_fields, IsEmpty());
    EXPECT_EQ(tab_count(), 1);

    const Json::Value result = exit_and_read_result();
    EXPECT_EQ(result["SigResult"].size(), 2u);
    // With an output place, SignPDF carries the path and not the bytes.
    EXPECT_EQ(to_text(sign_pdf_of(result)), output);
    EXPECT_EQ(read_bytes(output), signed_bytes);
    EXPECT_EQ(read_bytes(input), unsigned_bytes);
}

TEST_F(Frame, IsDeleteRemovesTheOpenedDocumentOnlyAfterItIsInTheResult) {
    const Path input = contract();
    const Path bystander = contract("bystander.pdf");
    // PDFName names another existing file, to show that the deletion goes by the document opened
    // and not by a name in the request.
    open(input, parameters(1, R"("PopAndClose":"4","IsDelete":"true","PDFName":")" + bystander.native() + "\""));
    sign();
    // PopAndClose 4 makes the frame close by itself after the signature.
    ASSERT_TRUE(Application::run_until([&] { return !frame->isVisible(); }));
    EXPECT_EQ(sign_pdf_of(exit_and_read_result()), signed_bytes);
    EXPECT_FALSE(platform::file_exists(input));
    EXPECT_TRUE(platform::file_exists(bystander));
}

TEST_F(Frame, IsDeleteKeepsTheInputWhenTheSignedDocumentWouldBeLost) {
    const Path input = contract();
    open(input, parameters(1, R"("IsDelete":"true")"));
    // A signature whose submission failed does not count as delivered, so the input must stay.
    sign(result_code::kSubmitFailed);
    frame.reset();
    EXPECT_TRUE(platform::file_exists(input));

    // Here the signature succeeds, but the folder does not exist and the signed document cannot be
    // kept there. Deleting the input would lose the last copy.
    context.config.CachePath = "/no/such/folder";
    open(input, parameters(1, R"("IsDelete":"true")"));
    sign();
    frame.reset();
    EXPECT_TRUE(platform::file_exists(input));
}

TEST_F(Frame, AnOutputThatCannotBeWrittenIsNoSuccess) {
    const Path input = contract();
    const Bytes unsigned_bytes = read_bytes(input);
    open(input, parameters(1, R"("IsDelete":"true",)" + output_to(support::home() / "missing")));
    // Does not use `sign()`, which waits for the working file to go; here the message is the sign
    // that storing has failed.
    post_signature();
    ASSERT_TRUE(Application::run_until([&] { return !boxes.empty(); }));
    EXPECT_THAT(boxes, ElementsAre("原文件被锁定或者拥有只读属性，无法进行签名!"));
    // The entry was added with the code for a signed document, so the frame has replaced it after
    // the failure.
    EXPECT_EQ(exit_and_read_result()["SigResult"][0]["Result"], "65536");
    EXPECT_EQ(read_bytes(input), unsigned_bytes);
}

TEST_F(Frame, AFileThatFailsItsCheckIsReportedAsSuch) {
    open(contract(), parameters(1, R"("PopAndClose":"1")"));
    // Must follow `open()`, because building the frame installs the accepting verifier.
    frame->signed_documents().set_verifier([](const Path&) { return SignedDocuments::Verdict{"无效", MSG_ERROR}; });
    sign();
    EXPECT_THAT(boxes, ElementsAre("用户签名完成，签名信息：\r\n无效"));
    // The failed check also replaces the code in the result, not only the text of the message.
    EXPECT_EQ(exit_and_read_result()["SigResult"][0]["Result"], "10");
}

TEST_F(Frame, NothingClosesDuringASigningAndItsFileIsStoredFirst) {
    const Path input = contract();
    open(input, parameters(1));
    // From here until the same message comes with 0, a request to close is held back.
    frame->send(WM_FRAME_SIGNBUSY, 1);
    frame->close();
    const Path working = post_signature();
    // Gives a close or a store that does not wait its chance to happen, so that the check below
    // would notice it.
    QApplication::processEvents();
    EXPECT_TRUE(frame->isVisible() && platform::file_exists(working));

    frame->send(WM_FRAME_SIGNBUSY, 0);
    ASSERT_TRUE(Application::run_until([&] { return !frame->isVisible(); }));
    // Without an output place the signed document replaces the input, and it has done so before
    // the window went away.
    EXPECT_EQ(read_bytes(input), signed_bytes);
}

TEST_F(Frame, AsksForThePasswordUntilItFitsOrTheUserGivesUp) {
    // The signature library reads no encrypted file, which its check of the opened document would report.
    context.config.AutoVerifyMsg = 0;
    const Path pdf = SamplePdf{{SamplePage()}}.save_encrypted("locked.pdf", {"口令", "owner", "256"});
    // A wrong password brings the dialog back, and cancelling ends without a message. 256
    // characters are refused with a message and no second question, while 255 are merely wrong and
    // the user is asked again.
    const struct {
        QStringList answers;
        int tabs;
        size_t boxes;
    } cases[] = {{{"wrong", "cancel"}, 0, 0}, {{QString(256, 'x')}, 0, 1}, {{QString(255, 'x'), "口令"}, 1, 0}};
    // Copies the case, since the answers are taken out one by one.
    for (auto c : cases) {
        // `run()` does not return while the dialog is open, so the typing has to come from a timer
        // that fires inside the dialog's own event loop.
        QTimer typist;
        QObject::connect(&typist, &QTimer::timeout, [&] {
            if (auto* dialog = dynamic_cast<CDlgPdfPassword*>(QApplication::activeModalWidget())) {
                const QString answer = c.answers.takeFirst();
                dialog->findChild<QLineEdit*>()->setText(answer);
                QTest::keyClick(dialog, answer == "cancel" ? Qt::Key_Escape : Qt::Key_Return);
            }
        });
        typist.start(1);
        run({pdf});
        EXPECT_TRUE(c.answers.empty());
        EXPECT_EQ(tab_count(), c.tabs);
        EXPECT_EQ(std::exchange(boxes, {}).size(), c.boxes);
    }
}

TEST_F(Frame, LeavingTheSigningScreenCancelsTheCaptureThere) {
    context.config.UsingLeftTop = 1;  // at the corner of the main screen
    run({});
    // As if a signing screen of the system's size were connected.
    context.devices.script_device = SCREEN_MORGAN195;
    support::MessageRecorder input_window;
    // Registers the recorder as the input window, so the frame knows whom to tell about a
    // cancelled capture.
    frame->send(WM_SIGNINPUT, static_cast<uint16_t>(SignInput::kRegister), static_cast<int64_t>(input_window.handle()));

    // A request may bring its document up on the signing screen, which is then mirrored on the main screen.
    const auto windows = [] {
        // Counts visible windows of every kind, so the mirror shows as exactly one more than
        // before.
        return std::ranges::count_if(QApplication::topLevelWidgets(), [](const QWidget* w) { return w->isVisible(); });
    };
    const auto before = windows();
    open(contract(), parameters(1, R"("MHQOpenPos":"0")"));
    EXPECT_TRUE(Application::run_until([&] { return windows() == before + 1; })) << "the mirror";

    frame->send(WM_FRAME_SWITCHBACK);
    EXPECT_TRUE(Application::run_until([&] { return windows() == before; })) << "the mirror closes";
    EXPECT_THAT(input_window.wait_for(1),
                ElementsAre(platform::Message{WM_SIGNINPUT_BUTTON, 0, static_cast<int64_t>(SignButton::kCancel)}));
    EXPECT_EQ(frame->geometry().topLeft(), QPoint(0, 0));
    // The capture is over after the first switch back, so a second one must send nothing more.
    frame->send(WM_FRAME_SWITCHBACK);
    EXPECT_EQ(input_window.received().size(), 1u) << "it is told once";
}

TEST_F(Frame, LinksLeadOnlyToTheWebAndToMail) {
    const Path opened = support::home() / "opened";
    // Stands in for the desktop's opener and writes down each address it is given. HOME and PATH
    // decide where it writes and that it is found first.
    const Path opener = support::write_file("bin/xdg-open", "#!/bin/sh\necho \"$1\" >> \"$HOME/opened\"\n");
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    qputenv("PATH", QByteArray(opener.parent_path().c_str()) + ":" + qgetenv("PATH"));
    run({contract()});
    // The address that may be opened comes last: once it is in the log, the three before it have
    // had their turn. It also shows the scheme in small letters and the $(id) passed on as plain
    // text.
    for (const char* address : {"file:///etc/passwd", "smb://host/share", "/bin/sh", "HTTPS://example.org/$(id)"}) {
        const PdfLink link{.destination = address};
        // The link is passed as a number and lives only for this round of the loop.
        active().OnCommand(kUpdateFollowLink, reinterpret_cast<intptr_t>(&link), 0);
    }
    ASSERT_TRUE(support::wait_until([&] { return support::read_log(opened).find("example") != std::string::npos; }));
    EXPECT_EQ(support::read_log(opened), "https://example.org/$(id)\n");
}

TEST_F(Frame, TheSettingsHideItsParts) {
    AppConfig& config = context.config;
    config.HideToolbar = config.HideMenubar = config.HideTabbar = config.HideLeftPane = config.HideTitlebar = true;
    // The settings are in place before the frame is built, and `run()` is avoided because
    // `start()` is what shows the window here.
    frame.emplace(context);
    frame->start({"/", {contract()}});
    ASSERT_TRUE(Application::run_until([&] { return tab_count() == 1; }));
    EXPECT_TRUE(frame->windowFlags().testFlag(Qt::FramelessWindowHint));
    auto* page_view = dynamic_cast<VViewPdfCtx*>(frame->findChild<QAbstractScrollArea*>());
    ASSERT_TRUE(page_view);
    // With every other part hidden, the page view has the whole frame.
    EXPECT_TRUE(Application::run_until([&] { return page_view->size() == frame->size(); }));
}

}  // namespace
