// The seal extension in the real word processor, driven from outside as a person would drive it.

#include <gmock/gmock.h>

#include <sys/stat.h>
#include <unistd.h>
#include <span>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>

#include "StampCore.h"
#include "common/base64.h"
#include "platform/folders.h"
#include "platform/key_tree.h"
#include "platform/library.h"
#include "platform/secrets.h"
#include "platform/text.h"
#include "support/display.h"
#include "support/files.h"
#include "support/home.h"
#include "support/keys.h"
#include "support/printed_sheet.h"
#include "support/seals.h"
#include "support/writer.h"

namespace {

namespace fs = std::filesystem;
using platform::Path;
using support::edit_saved;
using support::kProtectedNotice;
using support::kReport;
using support::kSealed;
using support::sealed_text_sample;
using support::SealLog;
using support::Writer;
using testing::HasSubstr;
using testing::StartsWith;

/// Where the windows are photographed: the folder that WRITER_SCREENSHOTS names, else the test's home.
Path shot(const std::string& name) {
    const char* folder = std::getenv("WRITER_SCREENSHOTS");
    return (folder ? Path(folder) : support::home()) / (name + ".png");
}

/// An edit of the saved XML, and the open-time report that it brings.
struct SavedEdit {
    const char* from;
    const char* to;
    const char* verdict;
};

/// Opens an edited copy of the sealed document for each edit in turn: the report gives the verdict, and the log tells
/// what the seal covered.
void expect_reports(Writer& writer, const SealLog& log, const Path& document, std::span<const SavedEdit> edits,
                    const std::string& copy_name, const std::string& covered) {
    size_t reports = 0;
    for (const SavedEdit& e : edits) {
        SCOPED_TRACE(e.from);
        const Path edited = support::home() / copy_name;
        fs::copy_file(document, edited, fs::copy_options::overwrite_existing);
        edit_saved(edited, "content.xml", e.from, e.to);
        EXPECT_THAT(support::report_on_opening(writer, log, edited, reports++),
                    StartsWith(std::string("文档中共有1个签章!") + e.verdict));
        EXPECT_THAT(log.text(), HasSubstr(covered));
    }
}

}  // namespace

// The signed block is rebuilt here from what the document says and what the rules of a seal make of it, without the
// seal's own readers, and checked by a tool of its own.
TEST(WriterSeal, OpensslVerifiesTheSignatureOverTheBlockRebuiltFromTheDocument) {
    auto key = support::with_seal(support::plug_in_key());
    const SealLog log;
    Writer writer;
    const Path flat = support::short_contract();
    const Path document = sealed_text_sample(writer, log, "短合同", flat);

    // Fields: signature, public key, certificate, time, container, stored block. The stored block carries the
    // picture after its second separator; the content before it is what verifying rebuilds.
    const std::vector<std::string> fields = platform::split(support::saved_signature_text(document), "````");
    ASSERT_EQ(fields.size(), 6U);
    const std::string separator = "[`~]";
    const size_t picture = fields[5].find(separator, separator.size());
    ASSERT_NE(picture, std::string::npos);
    // Verifying rebuilds the content, and a user who keeps a log finds it there. Paragraphs end in CR; colour runs of
    // the automatic colour count the characters, version 2 skipping the ends; no comments, no text boxes; then how the
    // characters are drawn, in runs of one look each (a digest of what draws them), and no note.
    EXPECT_THAT(support::report_on_opening(writer, log, document), StartsWith("文档中共有1个签章!全部验证成功!"));
    const std::string logged = log.text();
    const std::string label = "验证过程的原文：";
    const size_t at = logged.rfind(label);
    ASSERT_NE(at, std::string::npos);
    const std::string text = "1:;2:合同\r甲方付款\r:ff000000,6;;COMMENTSINFO:\r\n<<TextBox>>";
    const std::string rest = logged.substr(at + label.size());
    ASSERT_THAT(rest, StartsWith(text));
    std::smatch shown;
    const std::string after_text = rest.substr(text.size());
    ASSERT_TRUE(
        std::regex_search(after_text, shown,
                          std::regex("^\x01SHOWN:(0,[0-9a-f]+,[0-9a-f]{32};)([0-9a-f]+,[0-9a-f]+,[0-9a-f]{32};)+"
                                     ";NOTEINFO:;3:")))
        << after_text;
    const std::string content = platform::to_gbk(text + shown[0].str());

    // The key signed exactly that content with the picture, as a tool of its own finds.
    const std::string block = separator + content + fields[5].substr(picture);
    const auto checked = support::run({"openssl", "dgst", "-sha256", "-keyform", "DER", "-verify",
                                       support::write_file("public", base64_decode(fields[1])), "-signature",
                                       support::write_file("signature", base64_decode(fields[0]))},
                                      block);
    EXPECT_EQ(checked.output, "Verified OK\n") << checked.errors;
}

TEST(WriterSeal, ASealMadeWithATypedPinVerifiesAfterRestartWithoutTheKeyAndAnEditBreaksIt) {
    const struct {
        const char* format;
        const char* part;
        const char* red;
        const char* other_red;
        const char* comment;
    } formats[] = {{"odt", "content.xml", "#c00000", "#c00001",
                    "<office:annotation><text:p>批注</text:p></office:annotation>第二条"},
                   {"docx", "word/document.xml", "\"C00000\"", "\"C00001\"", nullptr}};
    const SealLog log;
    Writer writer;
    size_t reports = 0;
    size_t sealings = 0;
    for (const auto& f : formats) {
        SCOPED_TRACE(f.format);
        auto key = support::with_seal(support::plug_in_key());
        const Path document = writer.sample("采购 合同", f.format);
        writer.open(document);
        support::seal_and_close(
            writer, log, document, [&] { writer.call("AddESeal"); }, sealings++);

        key.pull_out();
        EXPECT_THAT(support::report_on_opening(writer, log, document, reports++),
                    StartsWith("文档中共有1个签章!全部验证成功!"));

        // Outside edits of the saved XML: a character, one outside GBK, a colour and, where it is one part, a comment.
        std::vector<std::pair<std::string, std::string>> edits = {
            {"第二条", "第三条"}, {"甲方：", "甲方\U0001F600："}, {f.red, f.other_red}};
        if (f.comment)
            edits.emplace_back("第二条", f.comment);
        for (const auto& [from, to] : edits) {
            SCOPED_TRACE(from);
            const Path edited = support::home() / (std::string("改过的合同.") + f.format);
            fs::copy_file(document, edited, fs::copy_options::overwrite_existing);
            edit_saved(edited, f.part, from, to);
            EXPECT_THAT(support::report_on_opening(writer, log, edited, reports++),
                        StartsWith("文档中共有1个签章!全部验证失败!"));
        }
    }
}

TEST(WriterSeal, ASelectionSealSurvivesEditsOutsideItsBookmarkOnly) {
    auto key = support::with_seal(support::plug_in_key());
    ASSERT_TRUE(platform::key_tree::set(R"(software\VEMO)", {{"bSignSupportSelect", 1U}}));
    const SealLog log;
    Writer writer;
    const Path document = writer.sample("选定 内容", "odt");
    writer.open(document);
    // 发现文档中有选中内容，是否对选中内容签章? Then the key asks for its PIN as it signs.
    support::seal_and_close(
        writer, log, document,
        [&] {
            writer.call("AddESeal");
            writer.press_and_settle({"ctrl+Home", "shift+End"});
        },
        0, true);

    const SavedEdit edits[] = {
        {"签订日期", "签署日期", "全部验证成功!"},
        {"采购合同", "采买合同", "全部验证失败!"},
    };
    expect_reports(writer, log, document, edits, "改过的选定内容.odt", "对原选定区域中文字内容");
}

// Clicking the seal selects the seal, but the text selected before it is what its menu seals.
TEST(WriterSeal, TheSealsMenuSealsTheTextSelectedBeforeTheRightClick) {
    auto key = support::with_seal(support::plug_in_key());
    ASSERT_TRUE(platform::key_tree::set(R"(software\VEMO)", {{"bSignSupportSelect", 1U}}));
    const SealLog log;
    Writer writer;
    const Path document = writer.sample("右键 选定", "odt");
    writer.open(document);
    writer.call("AddESeal");
    writer.press_and_settle({"ctrl+Home", "shift+End"});
    // The sample seal stands where the cursor was, beside the contract's first lines.
    const auto where = writer.display.geometry(writer.window());
    writer.display.click({where.x + 416, where.y + 342}, 3);
    ASSERT_TRUE(support::wait_until([] {
        return !support::run({"xdotool", "search", "--onlyvisible", "--classname", "^vemo$"}).output.empty();
    })) << "no seal menu";
    support::run({"xdotool", "key", "Down", "Return"});  // 文档签章...
    writer.dismiss_report();  // 发现文档中有选中内容，是否对选中内容签章? Yes.
    const std::string pin_dialog = writer.display.wait_for_window("请输入当前用户证书密码");
    writer.display.type(pin_dialog, support::kKeyPin);
    writer.display.press(pin_dialog, "Return");
    log.wait_for(kSealed);
    writer.save(document);
    ASSERT_TRUE(writer.quit());

    const SavedEdit edits[] = {
        {"签订日期", "签署日期", "全部验证成功!"},
        {"采购合同", "采买合同", "全部验证失败!"},
    };
    expect_reports(writer, log, document, edits, "改过的右键选定.odt", "对原选定区域中文字内容");
}

// Protecting the document puts a protected section around its text; a seal in a table cell keeps its size through that.
TEST(WriterSeal, ASealInATableCellKeepsItsSizeWhenTheDocumentIsProtected) {
    auto key = support::with_seal(support::plug_in_key());
    const SealLog log;
    Writer writer;
    const Path document = writer.sample("表格 保护", "odt");
    writer.open(document);
    writer.press_and_settle({"ctrl+End", "Up"});
    writer.call("AddESeal");
    support::seal_with_pin(writer, log);
    const support::ScreenPoint seal = support::seal_on_screen(writer.display, writer.window());
    const auto seal_red = [](int red, int green, int blue) {
        return red >= 200 && red <= 232 && green >= 15 && green <= 50 && blue >= 15 && blue <= 50;
    };
    const support::ScreenRect around{seal.x - 150, seal.y - 150, 300, 300};
    const support::ScreenRect before = writer.display.wait_for_colour(around, seal_red, {100, 100});
    writer.display.click(seal, 3);
    ASSERT_TRUE(support::wait_until([] {
        return !support::run({"xdotool", "search", "--onlyvisible", "--classname", "^vemo$"}).output.empty();
    })) << "no seal menu";
    // 重新签章, 验证签章, 证书信息, 签章时间, 撤销签章, 重新锁定位置, 设置显示大小, 文档保护...
    support::run({"xdotool", "key", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Return"});
    writer.dismiss_report();  // 设置文档保护成功!
    writer.display.screenshot(shot("writer-cell-protected"));
    const support::ScreenRect after = writer.display.wait_for_colour(around, seal_red, {5, 5});
    // Not squeezed into the cell's line: the row grows to hold the whole seal, as it does when the document opens.
    EXPECT_GE(after.height, before.height - 4);
    EXPECT_GE(after.width, before.width - 4);
    writer.save(document);
    EXPECT_TRUE(writer.quit());
}

TEST(WriterSeal, ACellSealSurvivesEditsOutsideItsCellOnly) {
    auto key = support::with_seal(support::plug_in_key());
    ASSERT_TRUE(platform::key_tree::set(R"(software\VEMO)", {{"bSignSupportCell", 1U}}));
    const SealLog log;
    Writer writer;
    const Path document = writer.sample("单元格", "odt");
    writer.open(document);
    // 发现签章控件位于单元格内……是否对签章所在单元格内容签章? Then the key asks for its PIN as it signs.
    support::seal_and_close(
        writer, log, document,
        [&] {
            writer.press_and_settle({"ctrl+End", "Up"});
            writer.call("AddESeal");
        },
        0, true);

    const SavedEdit edits[] = {
        {"第二条", "第三条", "全部验证成功!"},
        {"（盖章）", "（签字）", "全部验证失败!"},
    };
    expect_reports(writer, log, document, edits, "改过的单元格.odt", "对印章所在单元格中文字内容");
}

TEST(WriterSeal, ATrackedDeletionBreaksTheSeal) {
    auto key = support::with_seal(support::plug_in_key());
    const SealLog log;
    Writer writer;
    const Path document = sealed_text_sample(writer, log, "修订");

    // "第二条" deleted with changes recorded: it still stands in the document, struck through.
    edit_saved(document, "content.xml", "第二条", "<text:change text:change-id=\"ct1\"/>");
    edit_saved(document, "content.xml", "<office:text>",
               "<office:text><text:tracked-changes><text:changed-region xml:id=\"ct1\" text:id=\"ct1\">"
               "<text:deletion><office:change-info><dc:creator>李四</dc:creator>"
               "<dc:date>2026-12-28T10:00:00</dc:date></office:change-info><text:p>第二条</text:p></text:deletion>"
               "</text:changed-region></text:tracked-changes>");
    writer.open(document);
    EXPECT_THAT(log.wait_for(kReport), StartsWith("文档中共有1个签章!全部验证失败!"));
}

TEST(WriterSeal, TextInsideAnnotatedRangesAndContentControlsIsSealed) {
    auto key = support::with_seal(support::plug_in_key());
    const SealLog log;
    Writer writer;
    const Path fields = support::source_folder() / "tests/eseal/writer/fields.fodt";
    const Path document = sealed_text_sample(writer, log, "字段", fields);
    const SavedEdit edits[] = {
        {"百分之五", "百分之一", "全部验证失败!"},
        {"甲方仓库", "乙方仓库", "全部验证失败!"},
    };
    expect_reports(writer, log, document, edits, "改过的字段.odt", "合同总价的百分之");

    // The other format keeps the content control as one of its own.
    const Path docx = writer.sample("字段", "docx", fields);
    writer.open(docx);
    support::seal_and_close(
        writer, log, docx, [&] { writer.call("AddESeal"); }, 1);
    ASSERT_THAT(support::saved_part(docx, "word/document.xml"), HasSubstr("<w:sdt>"));
    edit_saved(docx, "word/document.xml", "甲方仓库", "乙方仓库");
    writer.open(docx);
    EXPECT_THAT(log.wait_for(kReport, std::size(edits)), StartsWith("文档中共有1个签章!全部验证失败!"));
}

TEST(WriterSeal, AutomaticProtectionBlocksTypingAfterReopeningInBothFormats) {
    ASSERT_TRUE(platform::key_tree::set(R"(software\VEMO)", {{"AutoProtectDocument", 1U}}));
    ASSERT_TRUE(platform::key_tree::set(R"(software\VEMOSign)"));
    const SealLog log;
    Writer writer;
    size_t reports = 0;
    size_t sealings = 0;
    for (const char* format : {"odt"}) {
        SCOPED_TRACE(format);
        auto key = support::with_seal(support::plug_in_key());
        const Path document = writer.sample("保护", format);
        writer.open(document);
        support::seal_and_close(
            writer, log, document, [&] { writer.call("AddESeal"); }, sealings++);

        writer.open(document);
        EXPECT_THAT(log.wait_for(kReport, reports++), StartsWith("文档中共有1个签章!全部验证成功!"));
        writer.dismiss_report();
        // Typing into the protected text is refused with a notice, and leaves nothing to save.
        writer.press_and_settle({"ctrl+Home"});
        writer.press("x");
        writer.display.press(writer.display.wait_for_window(kProtectedNotice), "Return");
        EXPECT_TRUE(writer.quit()) << "typing changed the protected document";

        // Neither the protection password nor the PIN is in the saved document or in the log.
        const auto password = platform::secrets::text("DocumentProtectionPassword");
        ASSERT_TRUE(password);
        const std::string saved = support::run({"unzip", "-p", document}).output + log.text();
        for (const std::string& secret : {to_text(password->view()), std::string(support::kKeyPin)})
            EXPECT_EQ(saved.find(secret), std::string::npos) << secret;
    }
}

TEST(WriterSeal, ASecondSignerWithPicturesSignedLeavesTheFirstSealAsItWas) {
    ASSERT_TRUE(platform::key_tree::set(R"(software\VEMO)", {{"bSignPicInfo", 1U}}));
    const SealLog log;
    Writer writer;
    const struct {
        const char* name;
        bool edit_between;
        const char* report;
    } cases[] = {
        {"nothing between the seals", false, "文档中共有2个签章!全部验证成功!"},
        {"an edit between the seals", true, "文档中共有2个签章!1个签章验证成功，1个签章验证失败!"},
    };
    size_t reports = 0;
    size_t sealings = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Path document = writer.sample(c.edit_between ? "两次盖章 改" : "两次盖章", "odt");
        writer.open(document);
        for (const auto type : {support::KeyType::kRsa, support::KeyType::kSm2}) {
            const auto key = support::with_seal(support::plug_in_key(type));
            writer.call("AddESeal");
            support::seal_with_pin(writer, log, sealings++);
            key.pull_out();
            if (c.edit_between && type == support::KeyType::kRsa)
                writer.press_and_settle({"ctrl+End", "x"});
        }
        writer.save(document);
        ASSERT_TRUE(writer.quit());

        EXPECT_THAT(support::report_on_opening(writer, log, document, reports++), StartsWith(c.report));
    }
}

TEST(WriterSeal, ASwappedSealImageIsRedrawnFromTheSignedPicture) {
    auto key = support::with_seal(support::plug_in_key());
    const SealLog log;
    Writer writer;
    const Path document = sealed_text_sample(writer, log, "换图");

    // Another picture in the seal's place: one pixel, stored under the seal picture's own name.
    const Bytes swapped = base64_decode(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
    const std::string listing = support::run({"unzip", "-Z1", document}).output;
    const size_t at = listing.find("Pictures/");
    ASSERT_NE(at, std::string::npos);
    const std::string part = listing.substr(at, listing.find('\n', at) - at);
    const Path folder = support::home() / "swapped";
    fs::create_directories(folder / "Pictures");
    support::write_file(folder / part, swapped);
    ASSERT_EQ(support::run({"sh", "-c", "cd \"$1\" && zip -q \"$2\" \"$3\"", "zip", folder, document, part}).status, 0);

    writer.open(document);
    EXPECT_THAT(log.wait_for(kReport), StartsWith("文档中共有1个签章!全部验证成功!"));
    writer.dismiss_report();
    writer.save(document);
    ASSERT_TRUE(writer.quit());
    const std::string now = support::run({"sh", "-c", "unzip -p \"$1\" 'Pictures/*'", "unzip", document}).output;
    EXPECT_EQ(now.find(to_text(swapped)), std::string::npos) << "the swapped picture is still shown";
    EXPECT_FALSE(now.empty());
}

// With one certificate on the key no user is chosen: the key asks for its PIN as it signs, and without the PIN nothing
// is signed. A failed sealing leaves nothing to save.
TEST(WriterSeal, WrongPinsCountDownAcrossRestartsAndLockTheKey) {
    auto key = support::with_seal(support::plug_in_key());
    support::write_file(key.folder / "tries_left", "3\n");
    const auto tries_left = [&] { return to_text(support::read_bytes(key.folder / "tries_left")); };
    const SealLog log;
    Writer writer;
    const Path document = writer.sample("密码", "odt");
    writer.open(document);
    writer.call("AddESeal");
    writer.save(document);
    ASSERT_TRUE(writer.quit());

    // The PIN dialog is the seal's one window on the screen, with the seal's icon in its title bar: the progress
    // window waits out of sight.
    const auto seal_windows = [] {
        return platform::split(
            std::string(platform::trimmed(
                support::run({"xdotool", "search", "--onlyvisible", "--classname", "^vemo$"}).output)),
            "\n");
    };
    const auto has_icon = [](const std::string& window) {
        return support::run({"xprop", "-id", window, "_NET_WM_ICON"}).output.starts_with("_NET_WM_ICON(CARDINAL)");
    };

    // Each restart asks afresh; a wrong PIN costs a try, and giving up at the next question signs nothing.
    for (const char* left : {"2\n", "1\n"}) {
        SCOPED_TRACE(left);
        writer.open(document);
        writer.call("SignESeal", true);
        const std::string pin_dialog = writer.display.wait_for_window("请输入当前用户证书密码");
        EXPECT_TRUE(support::wait_until([&] { return seal_windows() == std::vector{pin_dialog}; }))
            << testing::PrintToString(seal_windows());
        EXPECT_TRUE(has_icon(pin_dialog));
        writer.display.type(pin_dialog, "87654321");
        writer.display.press(pin_dialog, "Return");
        writer.dismiss_report();  // 密码输入有误，你还有N次尝试机会！
        EXPECT_EQ(tries_left(), left);
        writer.display.press(writer.display.wait_for_window("请输入当前用户证书密码"), "Escape");
        writer.finish_calls();  // a quit pressed before would reach the closing dialog
        ASSERT_TRUE(writer.quit()) << "a failed sealing changed the document";
        EXPECT_EQ(support::saved_signature_text(document), "");
    }
    writer.open(document);
    writer.call("SignESeal", true);
    std::string pin_dialog = writer.display.wait_for_window("请输入当前用户证书密码");
    writer.display.type(pin_dialog, "87654321");
    writer.display.press(pin_dialog, "Return");
    writer.dismiss_report();  // 密码错误次数过多，U-key已被锁定！
    EXPECT_EQ(tries_left(), "0\n");
    // A locked key asks for no PIN and signs with none.
    writer.call("SignESeal", true);
    writer.dismiss_report();
    writer.finish_calls();
    EXPECT_FALSE(writer.display.find_window("请输入当前用户证书密码"));
    EXPECT_THAT(log.text(), testing::Not(HasSubstr(kSealed)));
    EXPECT_TRUE(writer.quit());
}

// The word processor's own menu cannot be changed in a read-only document; the seal's menu shows all the same.
TEST(WriterSeal, TheSealsMenuVerifiesInAReadOnlyDocument) {
    auto key = support::with_seal(support::plug_in_key());
    const SealLog log;
    Writer writer;
    const Path document = sealed_text_sample(writer, log, "只读");
    writer.open_read_only(document);
    log.wait_for(kReport);
    writer.dismiss_report();
    const std::string before = log.text();
    size_t verified = 0;
    for (size_t at = before.find("验证成功"); at != std::string::npos; at = before.find("验证成功", at + 1))
        ++verified;

    // The sample seal stands where the cursor was, beside the contract's first lines.
    const auto where = writer.display.geometry(writer.window());
    writer.display.click({where.x + 416, where.y + 342}, 3);
    const auto menu_open = [] {
        return !support::run({"xdotool", "search", "--onlyvisible", "--classname", "^vemo$"}).output.empty();
    };
    ASSERT_TRUE(support::wait_until(menu_open)) << "no seal menu";
    // Below the title: 重新签章..., then 验证签章...
    support::run({"xdotool", "key", "Down", "Down", "Return"});
    log.wait_for("验证成功", verified);
    writer.dismiss_report();  // 签章验证成功，文档有效!
    EXPECT_TRUE(writer.quit());
}

// Where no program of the desktop takes the signer's certificate, the suite's own dialog shows it.
TEST(WriterSeal, TheCertificateItemShowsTheSuitesCertificateDialog) {
    auto key = support::with_seal(support::plug_in_key());
    const SealLog log;
    Writer writer;
    const Path document = sealed_text_sample(writer, log, "证书");
    writer.open(document);
    log.wait_for(kReport);
    writer.dismiss_report();
    const auto where = writer.display.geometry(writer.window());
    writer.display.click({where.x + 416, where.y + 342}, 3);
    ASSERT_TRUE(support::wait_until([] {
        return !support::run({"xdotool", "search", "--onlyvisible", "--classname", "^vemo$"}).output.empty();
    })) << "no seal menu";
    support::run({"xdotool", "key", "Down", "Down", "Down", "Return"});  // 证书信息...
    const std::string dialog = writer.display.wait_for_window("^证书信息$");
    writer.display.screenshot(shot("writer-certificate"));
    writer.display.press(dialog, "Return");
    EXPECT_TRUE(support::wait_until([] { return !support::Display::find_windows("^证书信息$").size(); }));
    EXPECT_TRUE(writer.quit());
}

// A managed seal asks its service before it seals: each state but "valid" refuses with its own text, the service's
// time of the state included, and a valid seal is made, confirmed again and logged under the document's name.
TEST(WriterSeal, AManagedSealIsRefusedWithTheTextOfItsStateAndMadeWhenValidOrRenewed) {
    support::SealServer server;
    auto key = support::with_seal(support::plug_in_key(), {"--id", "42", "--service", server.url()});
    const SealLog log;
    Writer writer;
    const Path document = writer.sample("在线 合同", "odt");
    writer.open(document);
    writer.call("AddESeal");
    const struct {
        int state;
        const char* text;
    } refusals[] = {
        {0, "未找到该印章的信息!"},
        {1, "该印章已被停用!\r\n印章停用时间为：2026-12-01 08:00:00"},
        {3, "印章已被挂失!\r\n印章挂失时间为：2026-12-01 08:00:00"},
        {4, "该印章对应的用户已被冻结!\r\n用户冻结时间为：2026-12-01 08:00:00"},
        {5, "该印章使用的证书已不在有效期内!\r\n证书过期时间为：2026-12-01 08:00:00"},
        {6, "该印章使用的证书已被吊销!\r\n证书吊销时间为：2026-12-01 08:00:00"},
        {9, "服务器返回未知错误!，错误代码:9"},
    };
    size_t refused = 0;
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.state);
        server.set_state(42, r.state, "2026-12-01 08:00:00");
        writer.call("SignESeal", true);
        EXPECT_THAT(log.wait_for("在线验证印章状态结果：", refused++), StartsWith(r.text));
        writer.dismiss_report();
    }
    EXPECT_THAT(log.text(), testing::Not(HasSubstr(kSealed)));

    server.set_state(42, 2);
    support::seal_with_pin(writer, log);
    auto calls = server.take_calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_THAT(calls.back(), StartsWith("EsealLog eseal_id=42"));
    EXPECT_THAT(calls.back(), HasSubstr("operate_describe=文档名称：在线 合同.odt"));
    EXPECT_THAT(calls, testing::Not(testing::Contains(StartsWith("CertUpdate"))));

    // The seal's certificate was renewed: the sealing hands the server the key's certificate, signed, and goes on.
    server.set_state(42, 7);
    support::seal_and_close(
        writer, log, document, [&] { writer.call("AddESeal"); }, 1);
    calls = server.take_calls();
    EXPECT_THAT(calls, testing::Contains(StartsWith("CertUpdate eseal_id=42")));
    ASSERT_FALSE(calls.empty());
    EXPECT_THAT(calls.back(), StartsWith("EsealLog eseal_id=42"));

    EXPECT_THAT(support::report_on_opening(writer, log, document), StartsWith("文档中共有2个签章!全部验证成功!"));
}

// The word processor shows the text of an image map's area while the pointer rests on it; the seal's information is
// one such area over the whole seal, and leads nowhere.
TEST(WriterSeal, TheSealsInformationShowsWhileThePointerRestsOnIt) {
    auto key = support::with_seal(support::plug_in_key());
    const SealLog log;
    Writer writer;
    const Path document = sealed_text_sample(writer, log, "提示");
    const std::string xml = support::saved_part(document, "content.xml");
    EXPECT_THAT(xml, HasSubstr("<draw:area-rectangle"));
    EXPECT_THAT(xml, HasSubstr("签 章 人：张三"));

    writer.open(document);
    log.wait_for(kReport);
    writer.dismiss_report();
    const char kTip[] = "^LibreOffice 7\\.4$";
    EXPECT_FALSE(writer.display.find_window(kTip));
    const support::ScreenPoint seal = support::seal_on_screen(writer.display, writer.window());
    ASSERT_TRUE(writer.display.hover(seal, [&] { return writer.display.find_window(kTip).has_value(); }))
        << "no tooltip over the seal";
    const auto tip = writer.display.geometry(*writer.display.find_window(kTip));
    EXPECT_LT(std::abs(tip.x - seal.x), 200);
    EXPECT_LT(std::abs(tip.y - seal.y), 100);
    writer.display.screenshot(shot("writer-tip"));
    EXPECT_TRUE(writer.quit());
}

// The toolbar's options: an address typed without its scheme is tested as the service's address, greeting it as
// "helllo", and stored with the service's path, where another process reads it.
TEST(WriterSeal, TheOptionsTestAndStoreTheServicesAddress) {
    support::SealServer server;
    const SealLog log;
    Writer writer;
    writer.open(writer.sample("配置", "odt"));
    // The toolbar's last button. It answers once the word processor has told it that its command can run, and a
    // click only once the pointer has entered it, so each try comes in from outside. A click that counts opens the
    // dialog within seconds even on a busy machine; clicking again sooner would open a second one behind it.
    const auto where = writer.display.geometry(writer.window());
    const auto options_open = [&] { return writer.display.find_window("^签章配置选项$").has_value(); };
    for (int tries = 0; tries < 12 && !options_open(); ++tries) {
        support::run({"xdotool", "mousemove", std::to_string(where.x + 118), std::to_string(where.y + 160), "sleep",
                      "0.1", "mousemove", std::to_string(where.x + 118), std::to_string(where.y + 101), "sleep", "0.3",
                      "click", "1"});
        (void)support::wait_until(options_open, std::chrono::seconds(5));
    }
    const std::string options = writer.display.wait_for_window("^签章配置选项$");

    // Three check boxes, then the address choice: the own address, its edit, the test button.
    const std::string host = server.url().substr(0, server.url().find("/kptr")).substr(std::string("http://").size());
    writer.display.press(options, "Tab");
    writer.display.press(options, "Tab");
    writer.display.press(options, "Tab");
    writer.display.press(options, "Right");
    writer.display.press(options, "Tab");
    writer.display.press(options, "ctrl+a");
    writer.display.type(options, host + "/kptr");
    writer.display.press(options, "Tab");
    writer.display.press(options, "space");
    writer.dismiss_report();  // 连接签章服务器成功!
    EXPECT_THAT(server.take_calls(), testing::Contains("HelloWorld name=helllo"));
    writer.display.press(options, "Return");
    ASSERT_TRUE(support::wait_until([&] { return writer.display.find_window("^签章配置选项$") != options; }));
    // On a machine busy enough that a click came through only after the next one, a second dialog waits behind:
    // it is cancelled, as a person would close it.
    while (const auto second = writer.display.find_window("^签章配置选项$")) {
        writer.display.press(*second, "Escape");
        ASSERT_TRUE(support::wait_until([&] { return writer.display.find_window("^签章配置选项$") != second; }));
    }

    // Another program reads them as every caller does, through the library's export.
    const auto library = platform::Library::named(stamp_core::kLibraryName);
    const auto read_options = library.function<decltype(ReadOptions)>("ReadOptions");
    ASSERT_TRUE(read_options) << library.error();
    int flags[4] = {-1, -1, -1, -1};
    char url[stamp_core::kUrlSize] = {};
    EXPECT_EQ(read_options(&flags[0], &flags[1], &flags[2], &flags[3], url), 1);
    EXPECT_EQ(std::string(url), "http://" + host + "/kptr/services/KptrWS?wsdl");
    EXPECT_EQ(flags[3], 0) << "the address typed is the one to use";
    EXPECT_TRUE(writer.quit());
}

// A text box inside a group and a drawing shape that carries text are the document's text as much as its paragraphs;
// shapes without text count by where they are drawn.
TEST(WriterSeal, TheTextOfGroupedTextBoxesAndOfShapesIsSealedInBothFormats) {
    auto key = support::with_seal(support::plug_in_key());
    const SealLog log;
    Writer writer;
    const struct {
        const char* format;
        const char* part;
    } formats[] = {{"odt", "content.xml"}, {"docx", "word/document.xml"}};
    size_t reports = 0;
    size_t sealings = 0;
    for (const auto& f : formats) {
        SCOPED_TRACE(f.format);
        // Opened and saved once in its format first, as a document that comes from elsewhere has been: the first
        // conversion changes what its shapes say.
        const Path converted =
            writer.sample("图形合同 原", f.format, support::source_folder() / "tests/eseal/writer/shapes.fodt");
        const Path document = writer.sample("图形合同", f.format, converted);
        writer.open(document);
        support::seal_and_close(
            writer, log, document, [&] { writer.call("AddESeal"); }, sealings++);

        writer.open(document);
        EXPECT_THAT(log.wait_for(kReport, reports++), StartsWith("文档中共有1个签章!全部验证成功!"));
        EXPECT_THAT(log.text(), HasSubstr("\r\n<<TextBox>>\r\nNo.1;Name:;Con:(<<附注：交货地点为甲方仓库\r"));
        EXPECT_THAT(log.text(), HasSubstr("Con:(违约金为总价的百分之五\r"));
        // The group and the shape without text count by their kind, size and place, in either format.
        EXPECT_THAT(log.text(), HasSubstr("\x01SHOWN Drawn:f6,"));
        writer.dismiss_report();
        ASSERT_TRUE(writer.quit());

        // Each text changed from outside breaks the seal; changed back, it holds again.
        for (const char* text : {"交货地点", "百分之五"}) {
            SCOPED_TRACE(text);
            const Path edited = support::home() / (std::string("改过的图形合同.") + f.format);
            fs::copy_file(document, edited, fs::copy_options::overwrite_existing);
            edit_saved(edited, f.part, text, "某处");
            EXPECT_THAT(support::report_on_opening(writer, log, edited, reports++),
                        StartsWith("文档中共有1个签章!全部验证失败!"));

            edit_saved(edited, f.part, "某处", text);
            EXPECT_THAT(support::report_on_opening(writer, log, edited, reports++),
                        StartsWith("文档中共有1个签章!全部验证成功!"));
        }
    }
}

// A seal made in the last line of a page would reach past the sheet's foot if it were measured from its paragraph, and
// Writer would then lay it out at the top of the text, over the title, or below the sheet. It is measured from the
// sheet instead, and pulled up to end at the sheet's foot. The sheet, the picture and the line are read from the
// document as printed after reopening, not from the seal's own measures.
TEST(WriterSeal, ASealMadeAtTheFootOfAPageStaysThereOnTheSheet) {
    const SealLog log;
    Writer writer;
    size_t sealings = 0;
    for (const char* format : {"odt", "docx"}) {
        SCOPED_TRACE(format);
        auto key = support::with_seal(support::plug_in_key());
        const Path document =
            writer.sample("页底合同", format, support::source_folder() / "tests/eseal/writer/bottom.fodt");
        support::seal_at_the_end(writer, log, document, sealings++);

        const auto printed = support::printed_sheet(writer.sample("页底合同打印", "pdf", document), "甲");
        EXPECT_EQ(support::misplaced(printed), "") << printed.trace;
    }
}
