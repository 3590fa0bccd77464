// The seal extension in the real spreadsheet, driven from outside as a person would drive it.

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "calc_windows.h"
#include "common/base64.h"
#include "eseal/grid_sealer.h"
#include "eseal/protected_password.h"
#include "eseal/sign_util.h"
#include "grid_properties.h"
#include "platform/key_tree.h"
#include "platform/text.h"
#include "support/files.h"
#include "support/home.h"
#include "support/scripted_seal_ui.h"
#include "support/seals.h"
#include "support/wait.h"
#include "support/writer.h"
#include "workbook_edits.h"

namespace {

using namespace calc_edits;
using namespace calc_windows;

namespace fs = std::filesystem;
using platform::Path;
using support::edit_saved;
using support::kReport;
using support::SealLog;
using testing::HasSubstr;
using testing::StartsWith;

constexpr char kGridSealer[] = "vemo.seal.GridSealer";
constexpr char kVerified[] = "VerifyESeal: ";

/// Seals the active sheet with a new seal.
void seal_active_sheet(support::Writer& calc, const SealLog& log, size_t sealings) {
    calc.call("AddESeal");
    support::seal_with_pin(calc, log, sealings);
}

/// The outcome of the newest seal's VerifyESeal, as the seal's log tells it.
std::string verify_newest(support::Writer& calc, const SealLog& log, size_t seen) {
    calc.call("VerifyESeal");
    const std::string said = log.wait_for(kVerified, seen);
    return said.substr(0, said.find_first_not_of("-0123456789"));
}

Path sample_workbook() {
    return support::source_folder() / "tests/eseal/calc/workbook.fods";
}

/// A copy of the sample workbook named `name`, its first sheet sealed, saved and closed.
Path sealed_sample(support::Writer& calc, const SealLog& log, const std::string& name,
                   const Path& source = sample_workbook()) {
    Path workbook = calc.sample(name, "ods", source);
    calc.open(workbook);
    seal_active_sheet(calc, log, 0);
    calc.save(workbook);
    if (!calc.quit())
        throw std::runtime_error("the spreadsheet did not close");
    return workbook;
}

/// Rewrites the stored properties of the workbook's first seal, as a file of another release would hold them.
void rewrite_saved_seal(const Path& workbook, const std::function<Bytes(const Bytes&)>& rewrite) {
    support::rewrite_saved_part(workbook, "content.xml", [&](std::string& xml) {
        const std::string marker = "VEMOSEAL1:";
        const size_t at = xml.find(marker);
        if (at == std::string::npos)
            throw std::runtime_error("no seal in the saved workbook");
        const size_t start = at + marker.size();
        const size_t end = xml.find('<', start);
        xml.replace(start, end - start, base64_encode(rewrite(base64_decode(xml.substr(start, end - start)))));
    });
}

}  // namespace

// The signed block is rebuilt here from what the sheet holds and the rules of a spreadsheet seal, without the seal's
// own readers, and checked by a tool of its own; then the workbook is reopened as saved and after an outside edit.
TEST(CalcSeal, OpensslVerifiesTheSheetsBlockAndReopeningReportsTheSealAndAnEdit) {
    auto key = support::with_seal(support::plug_in_key());
    const SealLog log;
    support::Writer calc(kGridSealer);
    const Path workbook = calc.sample("b", "ods", sample_workbook());
    calc.open(workbook);
    calc.call("AddESeal");
    support::seal_with_pin(calc, log);
    calc.display.screenshot(shot("sealed"));
    calc.save(workbook);
    ASSERT_TRUE(calc.quit());

    const std::vector<std::string> fields = platform::split(support::saved_signature_text(workbook), "````");
    ASSERT_EQ(fields.size(), 6U);
    const std::string separator = "[`~]";
    const size_t picture = fields[5].find(separator, separator.size());
    ASSERT_NE(picture, std::string::npos);
    // What else the spreadsheet draws the cells with is the office suite's own words, taken from the seal's log.
    const std::string signed_text = log.wait_for("签名原文：");
    const size_t drawn = signed_text.find(
        "\x01"
        "DRAWN:sheet:报价{");
    ASSERT_NE(drawn, std::string::npos);
    const std::string content = platform::to_gbk(
        "1:;2:RowBegin:1,Count:1,ColumnBegin:2,Count:2;\tName:0,宋体,11.00;\t:0,宋体,11.00;\t100:255,宋体,11.00;"
        "\t=1/0:0,宋体,11.00;" +
        signed_text.substr(drawn, signed_text.find(";PICINTO:", drawn) - drawn) +
        ";PICINTO:ShapeCount:0\r\n;NOTEINFO:;3:");
    const auto checked = support::run({"openssl", "dgst", "-sha256", "-keyform", "DER", "-verify",
                                       support::write_file("public", base64_decode(fields[1])), "-signature",
                                       support::write_file("signature", base64_decode(fields[0]))},
                                      separator + content + fields[5].substr(picture));
    EXPECT_EQ(checked.output, "Verified OK\n") << checked.errors;

    calc.open(workbook);
    EXPECT_THAT(log.wait_for(kReport), StartsWith("文档中共有1个签章!全部验证成功!"));
    calc.display.wait_for_window("VEMO电子签章");
    calc.display.screenshot(shot("report"));
    calc.dismiss_report();
    ASSERT_TRUE(calc.quit());

    edit_saved(workbook, "content.xml", "<text:p>Name</text:p>", "<text:p>Nam</text:p>");
    EXPECT_THAT(support::report_on_opening(calc, log, workbook, 1), StartsWith("文档中共有1个签章!全部验证失败!"));
}

TEST(CalcSeal, ThreeSealedSheetsGiveOneReportAndEachEditOfASealedSheetBreaksItsSeal) {
    auto key = support::with_seal(support::plug_in_key());
    const SealLog log;
    support::Writer calc(kGridSealer);
    const Path workbook = calc.sample("三页", "ods", sample_workbook());
    calc.open(workbook);
    for (size_t sheet = 0; sheet < 3; ++sheet) {
        if (sheet > 0)
            calc.press_and_settle({"ctrl+Next"});
        seal_active_sheet(calc, log, sheet);
    }
    calc.save(workbook);
    ASSERT_TRUE(calc.quit());

    const Path sealed = support::home() / "sealed.ods";
    fs::copy_file(workbook, sealed);
    edit_saved(workbook, "content.xml", "<text:p>数量</text:p>", "<text:p>数目</text:p>");
    calc.open(workbook);
    EXPECT_THAT(log.wait_for(kReport), StartsWith("文档中共有3个签章!2个签章验证成功，1个签章验证失败!"));
    calc.display.wait_for_window("VEMO电子签章");
    calc.display.screenshot(shot("three-sheets"));
    calc.dismiss_report();
    ASSERT_TRUE(calc.quit());

    // The newest seal covers the sheet with the picture and the character outside GBK.
    const struct {
        const char* name;
        const char* from;
        const char* to;
        const char* after;
        const char* verdict;
        const char* report;
    } edits[] = {
        {"the text's colour", "fo:color=\"#ff0000\"", "fo:color=\"#ff0001\"", "", "1",
         "2个签章验证成功，1个签章验证失败!"},
        {"the picture moved", "svg:x=\"", "svg:x=\"1", "draw:name=\"图样 1\"", "-1",
         "2个签章验证成功，1个签章验证失败!"},
        {"😀 for 😁", "😀", "😁", "", "-1", "2个签章验证成功，1个签章验证失败!"},
        {"nothing", "", "", "", "1", "全部验证成功!"},
    };
    size_t reports = 1;
    size_t verified = 0;
    for (const auto& e : edits) {
        SCOPED_TRACE(e.name);
        const Path edited = support::home() / "edited.ods";
        fs::copy_file(sealed, edited, fs::copy_options::overwrite_existing);
        if (*e.from)
            edit_saved(edited, "content.xml", e.from, e.to, e.after);
        calc.open(edited);
        EXPECT_THAT(log.wait_for(kReport, reports++), HasSubstr(e.report));
        calc.dismiss_report();
        EXPECT_EQ(verify_newest(calc, log, verified++), e.verdict);
        ASSERT_TRUE(calc.quit());
    }
}

TEST(CalcSeal, AutomaticProtectionLocksEverySheetWithoutAClearPasswordAndAStrangerCannotRemoveTheSeal) {
    ASSERT_TRUE(platform::key_tree::set(R"(software\VEMOSign)", {{"AutoProtectDocument", 1U}}));
    const std::string configured = eseal::protected_password::configured();
    ASSERT_FALSE(configured.empty());
    auto key = support::with_seal(support::plug_in_key());
    const SealLog log;
    support::Writer calc(kGridSealer);
    const Path workbook = sealed_sample(calc, log, "保护");

    const Path folder = support::home() / "protected";
    ASSERT_EQ(support::run({"unzip", "-q", workbook, "-d", folder}).status, 0);
    const std::string content = to_text(support::read_bytes(folder / "content.xml"));
    EXPECT_THAT(content, HasSubstr("table:structure-protected=\"true\""));
    size_t sheets = 0;
    for (size_t at = content.find("<table:table "); at != std::string::npos;
         at = content.find("<table:table ", at + 1)) {
        ++sheets;
        EXPECT_THAT(content.substr(at, content.find('>', at) - at), HasSubstr("table:protected=\"true\""));
    }
    EXPECT_EQ(sheets, 3U);
    EXPECT_EQ(support::run({"grep", "-rlF", configured, folder}).output, "") << "no file holds the password";
    EXPECT_EQ(to_text(base64_decode(support::saved_signature_text(workbook))).find(configured), std::string::npos);

    // Someone else's key: the seal's owner is named, and the seal and the protection stay.
    key.pull_out();
    const auto stranger = support::with_seal(support::plug_in_new_key("李四"));
    calc.open(workbook);
    log.wait_for(kReport);
    calc.dismiss_report();
    calc.call("Command 32770", true);
    const std::string warning = calc.display.wait_for_window("VEMO电子签章");
    calc.display.screenshot(shot("owner-warning"));
    calc.display.press(warning, "Return");
    // Nor can a script give the protected workbook a password of its own: the seal keeps the one that works.
    calc.call("ProtectAll other-pass-1");
    EXPECT_EQ(verify_newest(calc, log, 0), "1");
    ASSERT_TRUE(calc.quit()) << "nothing was changed";
    EXPECT_THAT(to_text(support::read_bytes(workbook)), testing::Not(testing::IsEmpty()));
    const std::string after = support::saved_part(workbook, "content.xml");
    EXPECT_THAT(after, HasSubstr("table:structure-protected=\"true\""));
    EXPECT_THAT(after, HasSubstr("VEMOSEAL1:"));
}

TEST(CalcSeal, AManagedSealIsCheckedOnlineAndLoggedUnderTheWorkbooksName) {
    support::SealServer server;
    server.set_state(42, 2);
    auto key = support::with_seal(support::plug_in_key(), {"--id", "42", "--service", server.url()});
    const SealLog log;
    support::Writer calc(kGridSealer);
    const Path workbook = calc.sample("b", "ods", sample_workbook());
    calc.open(workbook);
    seal_active_sheet(calc, log, 0);
    const auto calls = server.take_calls();
    ASSERT_EQ(calls.size(), 3U) << testing::PrintToString(calls);
    EXPECT_THAT(calls[0], StartsWith("EsealValidity "));
    EXPECT_THAT(calls[0], HasSubstr("oper_type=1"));
    EXPECT_THAT(calls[1], StartsWith("EsealValidity "));
    EXPECT_THAT(calls[1], HasSubstr("oper_type=1"));
    EXPECT_THAT(calls[2], StartsWith("EsealLog eseal_id=42 "));
    EXPECT_THAT(calls[2], testing::EndsWith("operate_describe=文档名称：b.ods"));

    // Revoked: the service's verdict is told and nothing is sealed.
    const std::string sealed = to_text(support::read_bytes(workbook));
    server.set_state(42, 3);
    calc.call("SignESeal", true);
    const std::string refusal = calc.display.wait_for_window("VEMO电子签章");
    calc.display.screenshot(shot("revoked"));
    calc.display.press(refusal, "Return");
    EXPECT_THAT(log.text(), HasSubstr("在线验证印章状态结果：印章已被挂失!"));

    server.vanish();
    calc.call("SignESeal", true);
    const std::string unreachable = calc.display.wait_for_window("StampSoap|VEMO电子签章");
    calc.display.screenshot(shot("server-down"));
    calc.display.press(unreachable, "Return");
    EXPECT_EQ(log.text().find(support::kSealed, log.text().find(support::kSealed) + 1), std::string::npos)
        << "sealed only once";
    calc.quit();
}

TEST(CalcSeal, ASampleOffersItsDeletionAndAnEmptySheetIsNotSealed) {
    auto key = support::with_seal(support::plug_in_key());
    const SealLog log;
    support::Writer calc(kGridSealer);
    const Path flat = support::write_file("empty.fods", R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
                 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
                 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
  <office:body><office:spreadsheet><table:table table:name="空白"><table:table-row><table:table-cell/>
  </table:table-row></table:table></office:spreadsheet></office:body>
</office:document>
)");
    const Path workbook = calc.sample("空白", "ods", flat);
    const std::string window = calc.open_window(workbook);
    // Adding a sample sets the zoom back to 100 %.
    const auto zoom = [&] {
        const std::string settings = support::saved_part(workbook, "settings.xml");
        const size_t item = settings.find(R"(config:name="ZoomValue")");
        const size_t start = settings.find('>', item);
        return item == std::string::npos || start == std::string::npos
                   ? std::string()
                   : settings.substr(start + 1, settings.find('<', start) - start - 1);
    };
    const support::ScreenRect frame = calc.display.geometry(window);
    support::run({"xdotool", "mousemove", std::to_string(frame.x + 300), std::to_string(frame.y + 300)});
    support::run({"xdotool", "keydown", "ctrl", "click", "4", "click", "4", "keyup", "ctrl"});
    calc.save(workbook);
    const std::string zoomed = zoom();
    ASSERT_FALSE(zoomed.empty());
    ASSERT_NE(zoomed, "100");
    calc.call("AddESeal");
    const auto before = seal_windows();
    calc.call("ContextMenu", true);
    const std::string menu = wait_for_new_window(before);
    calc.display.screenshot(shot("sample-menu"));
    calc.display.press(menu, "Escape");
    ASSERT_TRUE(support::wait_until([&] { return seal_windows().size() == before.size(); }));

    calc.call("SignESeal", true);
    const std::string refusal = wait_for_new_window(before);
    calc.display.screenshot(shot("empty-sheet"));
    EXPECT_THAT(log.wait_for("当前工作表无数据内容!"), testing::Not(HasSubstr(support::kSealed)));
    calc.display.press(refusal, "Return");

    calc.call("Command 32770");
    calc.save(workbook);
    ASSERT_TRUE(calc.quit());
    EXPECT_THAT(support::saved_part(workbook, "content.xml"), testing::Not(HasSubstr("VEMOSEAL1:")))
        << "the sample is gone";
    EXPECT_EQ(zoom(), "100");
}

TEST(CalcSeal, StoredSealsOfOtherReleasesLoadAsTheyShould) {
    auto key = support::with_seal(support::plug_in_key());
    const SealLog log;
    support::Writer calc(kGridSealer);
    const Path workbook = sealed_sample(calc, log, "版本");
    const Path sealed = support::home() / "sealed.ods";
    fs::copy_file(workbook, sealed);
    const auto with_version = [](int16_t version) {
        return [version](const Bytes& stream) {
            eseal::GridPropertySet p = eseal::GridPropertySet::from_stream(stream);
            p.m_iVersion = version;
            return p.stream();
        };
    };

    // A newer release's seal warns before the report.
    rewrite_saved_seal(workbook, with_version(3));
    calc.open(workbook);
    const std::string warning = calc.display.wait_for_window("VEMO电子签章");
    calc.display.screenshot(shot("newer-version"));
    EXPECT_EQ(log.text().find(kReport), std::string::npos) << "the warning comes first";
    calc.display.press(warning, "Return");
    log.wait_for(kReport);
    calc.dismiss_report();
    ASSERT_TRUE(calc.quit());

    // Out of range: read as version 1 without a word, which then covers form controls too and still verifies here.
    fs::copy_file(sealed, workbook, fs::copy_options::overwrite_existing);
    rewrite_saved_seal(workbook, with_version(101));
    EXPECT_THAT(support::report_on_opening(calc, log, workbook, 1), StartsWith("文档中共有1个签章!全部验证成功!"));

    // Cut after the range address: the seal loads, locked, and verifies.
    fs::copy_file(sealed, workbook, fs::copy_options::overwrite_existing);
    rewrite_saved_seal(workbook, [](const Bytes& stream) { return Bytes(stream.begin(), stream.end() - 10); });
    calc.open(workbook);
    EXPECT_THAT(log.wait_for(kReport, 2), StartsWith("文档中共有1个签章!全部验证成功!"));
    calc.dismiss_report();
    calc.call("SetHide");
    calc.call("SetShow");
    calc.save(workbook);
    ASSERT_TRUE(calc.quit());
    const std::string saved = support::saved_part(workbook, "content.xml");
    EXPECT_NE(saved.find("style:protect=\"position size\""), std::string::npos) << "the seal is locked where it stands";
}

// The report on opening comes from the first seal that holds a signature, whatever samples stand before it.
TEST(CalcSeal, ASampleBeforeTheSealKeepsNoReportAway) {
    auto key = support::with_seal(support::plug_in_key());
    const SealLog log;
    support::Writer calc(kGridSealer);
    const Path workbook = calc.sample("样章在前", "ods", sample_workbook());
    calc.open(workbook);
    calc.call("AddESeal");
    seal_active_sheet(calc, log, 0);
    calc.save(workbook);
    ASSERT_TRUE(calc.quit());

    calc.open(workbook);
    EXPECT_THAT(log.wait_for(kReport), StartsWith("文档中共有1个签章!全部验证成功!"));
    calc.dismiss_report();
    ASSERT_TRUE(calc.quit());
}

TEST(CalcSeal, TheToolbarVerifiesEverySealAndHidesThemAll) {
    auto key = support::with_seal(support::plug_in_key());
    const SealLog log;
    support::Writer calc(kGridSealer);
    const Path workbook = calc.sample("工具栏", "ods", sample_workbook());
    const std::string window = calc.open_window(workbook);
    seal_active_sheet(calc, log, 0);
    seal_active_sheet(calc, log, 1);
    calc.call("SetHide");

    // The toolbar of a fresh profile: 添加样章, 验证所有签章, 显示/隐藏所有签章, 配置, below the standard one.
    const support::ScreenRect frame = calc.display.geometry(window);
    const auto button = [&](int index) { return support::ScreenPoint{frame.x + 21 + 33 * index, frame.y + 83}; };
    // The first seal is shown and the second hidden: one click hides both, the next shows both.
    calc.display.click(button(2));
    calc.press_and_settle({});
    calc.display.screenshot(shot("all-hidden"));
    calc.display.click(button(2));
    calc.press_and_settle({});
    calc.display.screenshot(shot("all-shown"));
    calc.display.click(button(1));
    EXPECT_THAT(log.wait_for(kReport), StartsWith("文档中共有2个签章!全部验证成功!"));
    calc.dismiss_report();
    calc.save(workbook);
    ASSERT_TRUE(calc.quit());
}

// A seal over a range reads the range on its own sheet, whichever sheet is active. Sealing never makes such a seal,
// so one is made here with the same key, as an earlier release made it.
TEST(CalcSeal, ARangeSealReadsItsOwnSheetWhicheverIsActive) {
    auto key = support::with_seal(support::plug_in_key());
    const SealLog log;
    support::Writer calc(kGridSealer);
    const Path workbook = sealed_sample(calc, log, "区域");

    support::ScriptedSealUi ui;
    eseal::CSignUtil engine(ui);
    ui.logins = {{"张三", support::kKeyPin}};
    ASSERT_EQ(engine.Login(), 0);
    const std::string range = platform::to_gbk(
        "RowBegin:1,Count:1,ColumnBegin:2,Count:2;\tName:0,宋体,11.00;\t:0,宋体,11.00;\t100:255,宋体,11.00;"
        "\t=1/0:0,宋体,11.00;;NOTEINFO:");
    ASSERT_EQ(engine.Sign("1:;2:" + range + ";3:", "1:;2:;3:"), 1);
    rewrite_saved_seal(workbook, [&](const Bytes& stream) {
        eseal::GridPropertySet p = eseal::GridPropertySet::from_stream(stream);
        p.signatureData = engine.signature_text();
        p.m_signType = eseal::kSealedRange;
        p.m_bSignBookmark = 1;
        p.m_sBookmark = "1:2;1:2";
        return p.stream();
    });

    calc.open(workbook);
    EXPECT_THAT(log.wait_for(kReport), StartsWith("文档中共有1个签章!全部验证成功!"));
    calc.dismiss_report();
    calc.press_and_settle({"ctrl+Next"});
    EXPECT_EQ(verify_newest(calc, log, 0), "1");
    ASSERT_TRUE(calc.quit());
}

// A right click on a seal replaces the spreadsheet's own menu by that seal's, also where a copied sheet holds a seal of
// the same name.
TEST(CalcSeal, ARightClickOpensTheMenuOfTheSealUnderThePointer) {
    auto key = support::with_seal(support::plug_in_key());
    const SealLog log;
    support::Writer calc(kGridSealer);
    const Path workbook = sealed_sample(calc, log, "副本");
    const std::string xml = support::saved_part(workbook, "content.xml");
    const size_t shapes = xml.find("<table:shapes>");
    ASSERT_NE(shapes, std::string::npos);
    const std::string copy = xml.substr(shapes, xml.find("</table:shapes>", shapes) + 15 - shapes);
    ASSERT_THAT(copy, HasSubstr("VEMOSEAL1:"));
    const std::string second = R"(<table:table table:name="数量" table:style-name="ta1">)";
    edit_saved(workbook, "content.xml", second, second + copy);

    const std::string window = calc.open_window(workbook);
    EXPECT_THAT(log.wait_for(kReport), StartsWith("文档中共有2个签章!1个签章验证成功，1个签章验证失败!"));
    calc.dismiss_report();
    calc.press_and_settle({"ctrl+Next"});
    const support::ScreenRect frame = calc.display.geometry(window);
    const support::ScreenPoint seal{frame.x + 130, frame.y + 240};
    const auto before = seal_windows();
    support::run({"xdotool", "mousemove", std::to_string(seal.x), std::to_string(seal.y), "click", "1", "click", "3"});
    wait_for_new_window(before);
    calc.display.screenshot(shot("seal-menu"));
    // The menu has the keyboard: its second line verifies the seal, which is the copy, against its own sheet.
    support::run({"xdotool", "key", "Down", "Down", "Return"});
    EXPECT_THAT(log.wait_for("验证原文：", 2), HasSubstr("\t数量:"));
    calc.display.screenshot(shot("copy-verified"));
    calc.dismiss_report();
    EXPECT_TRUE(calc.quit());
}

// A right click on a seal that cannot be selected, on a protected sheet, brings the seal's menu at once, as it does
// over a plain picture.
TEST(CalcSeal, TheFirstRightClickOnASealOpensItsMenu) {
    ASSERT_TRUE(platform::key_tree::set(R"(software\VEMO)", {{"AutoProtectDocument", 1U}}));
    ASSERT_TRUE(platform::key_tree::set(R"(software\VEMOSign)", {{"AutoProtectDocument", 1U}}));
    auto key = support::with_seal(support::plug_in_key());
    const SealLog log;
    support::Writer calc(kGridSealer);
    const Path workbook = sealed_sample(calc, log, "右键");
    const std::string window = calc.open_window(workbook);
    log.wait_for(kReport);
    calc.dismiss_report();
    const support::ScreenRect frame = calc.display.geometry(window);
    const auto before = seal_windows();
    // A cell away from the seal is chosen first, as a user at work has one.
    support::run({"xdotool", "mousemove", std::to_string(frame.x + 400), std::to_string(frame.y + 300), "click", "1"});
    calc.press_and_settle({});
    support::run({"xdotool", "mousemove", std::to_string(frame.x + 130), std::to_string(frame.y + 240), "click", "3"});
    wait_for_new_window(before);
    calc.display.screenshot(shot("first-right-click"));
    support::run({"xdotool", "key", "Down", "Down", "Return"});  // 验证签章...
    EXPECT_THAT(log.wait_for("验证原文：", 1), HasSubstr("\tName:"));
    calc.dismiss_report();
    EXPECT_TRUE(calc.quit());
}

// The spreadsheet shows the title of an image map's area while the pointer rests on a picture; the seal's information
// is one such area over the whole seal, saved with the workbook.
TEST(CalcSeal, TheSealsInformationShowsWhileThePointerRestsOnIt) {
    auto key = support::with_seal(support::plug_in_key());
    const SealLog log;
    support::Writer calc(kGridSealer);
    const Path workbook = sealed_sample(calc, log, "提示");
    const std::string xml = support::saved_part(workbook, "content.xml");
    EXPECT_THAT(xml, HasSubstr("<draw:area-rectangle"));
    EXPECT_THAT(xml, HasSubstr("签 章 人：张三"));

    const std::string window = calc.open_window(workbook);
    log.wait_for(kReport);
    calc.dismiss_report();
    calc.display.screenshot(shot("tip-before"));
    const char kTip[] = "^LibreOffice 7\\.4$";
    EXPECT_FALSE(calc.display.find_window(kTip));
    const support::ScreenPoint seal = support::seal_on_screen(calc.display, window);
    const bool shown = calc.display.hover(seal, [&] { return calc.display.find_window(kTip).has_value(); });
    calc.display.screenshot(shot("tip"));
    ASSERT_TRUE(shown) << "no tooltip over the seal";
    const auto tip = calc.display.geometry(*calc.display.find_window(kTip));
    EXPECT_LT(std::abs(tip.x - seal.x), 200);
    EXPECT_LT(std::abs(tip.y - seal.y), 100);
    EXPECT_TRUE(calc.quit());
}

// A cell's text can carry fonts of its own over some of its characters: what they mix is signed as nothing, what
// they share as it is, and a cell without such formats keeps its cell's font.
TEST(CalcSeal, AFontMixedInsideOneCellsTextIsSignedAsNothing) {
    auto key = support::with_seal(support::plug_in_key());
    const SealLog log;
    support::Writer calc(kGridSealer);
    const Path flat = support::write_file("mixed.fods", R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
                 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
                 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
                 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
                 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
                 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
                 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:font-face-decls><style:font-face style:name="宋体" svg:font-family="宋体"/>
  <style:font-face style:name="黑体" svg:font-family="黑体"/></office:font-face-decls>
 <office:styles><style:default-style style:family="table-cell">
  <style:text-properties style:font-name="宋体" fo:font-size="11pt"/></style:default-style></office:styles>
 <office:automatic-styles>
  <style:style style:name="T1" style:family="text"><style:text-properties style:font-name="黑体" fo:color="#ff0000"/>
  </style:style>
  <style:style style:name="T2" style:family="text"><style:text-properties style:font-name="黑体"/></style:style>
 </office:automatic-styles>
 <office:body><office:spreadsheet><table:table table:name="混合"><table:table-row>
  <table:table-cell office:value-type="string"><text:p>ab<text:span text:style-name="T1">cd</text:span></text:p>
  </table:table-cell>
  <table:table-cell office:value-type="string"><text:p><text:span text:style-name="T2">ef</text:span></text:p>
  </table:table-cell>
  <table:table-cell office:value-type="string"><text:p>gh</text:p></table:table-cell>
 </table:table-row></table:table></office:spreadsheet></office:body>
</office:document>
)");
    const Path workbook = calc.sample("混合", "ods", flat);
    calc.open(workbook);
    seal_active_sheet(calc, log, 0);
    EXPECT_THAT(log.text(), HasSubstr("\tabcd:0,,11.00;\tef:0,黑体,11.00;\tgh:0,宋体,11.00;"));
    EXPECT_EQ(verify_newest(calc, log, 0), "1");
    calc.save(workbook);
    ASSERT_TRUE(calc.quit());
}

/// A format that shows nothing of a number or a text, as the spreadsheet stores ";;;".
constexpr char kShowsNothing[] =
    "<number:number-style style:name=\"VemoDataP0\" style:volatile=\"true\"/>"
    "<number:number-style style:name=\"VemoDataP1\" style:volatile=\"true\"/>"
    "<number:number-style style:name=\"VemoDataP2\" style:volatile=\"true\"/>"
    "<number:text-style style:name=\"VemoData\">"
    "<style:map style:condition=\"value()&gt;0\" style:apply-style-name=\"VemoDataP0\"/>"
    "<style:map style:condition=\"value()&lt;0\" style:apply-style-name=\"VemoDataP1\"/>"
    "<style:map style:condition=\"value()=0\" style:apply-style-name=\"VemoDataP2\"/></number:text-style>";

// What a person sees of a cell is what its seal covers: Chinese text is drawn in the Asian font and size, a hidden
// row or column shows none of its cells, and a number format can show nothing of a cell's value. A row or column too
// small for its text, a hidden sheet or a text in its background's colour shows nothing either, and a conditional
// format can put any of these over a cell: the sample sealed has one whose condition does not hold.
TEST(CalcSeal, ASealCoversTheFontOfTheScriptAndWhatHiddenRowsColumnsAndFormatsShow) {
    auto key = support::with_seal(support::plug_in_key());
    const SealLog log;
    support::Writer calc(kGridSealer);
    const Path workbook = sealed_sample(calc, log, "文字", support::source_folder() / "tests/eseal/calc/scripts.fods");
    const struct {
        const char* name;
        std::function<void(std::string& xml)> edit;
        const char* verdict;
        std::function<void(const Path& workbook)> edit_workbook = {};
    } edits[] = {
        {"as sealed", [](std::string&) {}, "全部验证成功!"},
        {"the Asian size of Chinese text",
         [](std::string& xml) { style_cell(xml, "合同金额", "style:font-size-asian=\"3pt\""); }, "全部验证失败!"},
        {"the Asian font of Chinese text",
         [](std::string& xml) { style_cell(xml, "合同金额", "style:font-family-asian=\"黑体\""); }, "全部验证失败!"},
        {"the Western size of Western text",
         [](std::string& xml) { style_cell(xml, "Total", "fo:font-size=\"20pt\""); }, "全部验证失败!"},
        {"the Western size of mixed text",
         [](std::string& xml) { style_cell(xml, "甲方ABC", "fo:font-size=\"20pt\""); }, "全部验证失败!"},
        {"the Asian size of mixed text",
         [](std::string& xml) { style_cell(xml, "甲方ABC", "style:font-size-asian=\"20pt\""); }, "全部验证失败!"},
        // Every property of a sealed cell is covered, whether it shows or not.
        {"the Western size of Chinese text, which it does not show in",
         [](std::string& xml) { style_cell(xml, "合同金额", "fo:font-size=\"20pt\""); }, "全部验证失败!"},
        {"a hidden row",
         [](std::string& xml) { mark_before(xml, "付款", "<table:table-row", "table:visibility=\"collapse\""); },
         "全部验证失败!"},
        {"hidden columns",
         [](std::string& xml) { mark_before(xml, "合同金额", "<table:table-column", "table:visibility=\"collapse\""); },
         "全部验证失败!"},
        {"a format that shows no number",
         [](std::string& xml) {
             style_cell(xml, "100", "fo:color=\"#000000\"",
                        "<number:number-style style:name=\"VemoData\"><number:text></number:text>"
                        "</number:number-style>");
         },
         "全部验证失败!"},
        {"a format that shows no text",
         [](std::string& xml) { style_cell(xml, "Total", "fo:color=\"#000000\"", kShowsNothing); }, "全部验证失败!"},
        {"a merge that covers a cell",
         [](std::string& xml) {
             const size_t first = xml.rfind("<table:table-cell", xml.find("合同金额"));
             xml.insert(first + std::string("<table:table-cell").size(),
                        " table:number-columns-spanned=\"2\" table:number-rows-spanned=\"1\"");
             const size_t covered = xml.find("<table:table-cell", xml.find("</table:table-cell>", first));
             xml.replace(xml.find("</table:table-cell>", covered), std::string("</table:table-cell>").size(),
                         "</table:covered-table-cell>");
             xml.replace(covered, std::string("<table:table-cell").size(), "<table:covered-table-cell");
         },
         "全部验证失败!"},
        {"a background in the colour of the text",
         [](std::string& xml) {
             style_cell(xml, "Total", "fo:color=\"#000000\"", {}, "fo:background-color=\"#000000\"");
         },
         "全部验证失败!"},
        {"a text in almost the colour of the sheet",
         [](std::string& xml) {
             style_cell(xml, "Total", "fo:color=\"#000000\"", {}, "fo:background-color=\"#101010\"");
         },
         "全部验证失败!"},
        {"a text in black of its own on a black background",
         [](std::string& xml) {
             style_cell(xml, "Total", "", {}, "fo:background-color=\"#000000\"");
             style_text_of_cell(xml, "Total", "fo:color=\"#000000\"");
         },
         "全部验证失败!"},
        {"a text in bold of its own on a yellow background",
         [](std::string& xml) {
             style_cell(xml, "Total", "", {}, "fo:background-color=\"#ffff00\"");
             style_text_of_cell(xml, "Total", "fo:font-weight=\"bold\"");
         },
         "全部验证失败!"},
        {"a row too low to show its text",
         [](std::string& xml) {
             style_line(xml, "付款", "<table:table-row", "table-row",
                        "style:row-height=\"0.02in\" style:use-optimal-row-height=\"false\"");
         },
         "全部验证失败!"},
        {"columns too narrow to show their text",
         [](std::string& xml) {
             style_line(xml, "合同金额", "<table:table-column", "table-column", "style:column-width=\"0.01in\"");
         },
         "全部验证失败!"},
        {"the sheet hidden",
         [](std::string& xml) {
             style_line(xml, "合同金额", "<table:table ", "table", "table:display=\"false\"");
             const size_t end = xml.find("</table:table>") + std::string("</table:table>").size();
             xml.insert(end,
                        "<table:table table:name=\"其他\"><table:table-row><table:table-cell/>"
                        "</table:table-row></table:table>");
         },
         "全部验证失败!"},
        {"a conditional format whose style shows no number", [](std::string&) {}, "全部验证失败!",
         [](const Path& saved) {
             add_conditional_format(saved, "formula-is(1)", "fo:color=\"#000000\"",
                                    "<number:number-style style:name=\"VemoCFData\"><number:text></number:text>"
                                    "</number:number-style>");
         }},
        {"a conditional format that writes white on white", [](std::string&) {}, "全部验证失败!",
         [](const Path& saved) { add_conditional_format(saved, "formula-is(1)", "fo:color=\"#ffffff\""); }},
        {"the condition of a conditional format made to hold", [](std::string&) {}, "全部验证失败!",
         [](const Path& saved) { edit_saved(saved, "content.xml", "formula-is(0)", "formula-is(1)"); }},
        {"the style that a conditional format applies changed", [](std::string&) {}, "全部验证失败!",
         [](const Path& saved) {
             edit_saved(saved, "styles.xml", "fo:color=\"#c00000\"", "fo:color=\"#ffffff\"", "VemoMark");
         }},
        {"the row hidden when sealed shown",
         [](std::string& xml) {
             const size_t at = xml.find("table:visibility=\"collapse\"");
             if (at == std::string::npos)
                 throw std::runtime_error("no hidden row in the saved workbook");
             xml.replace(at, std::string("table:visibility=\"collapse\"").size(), "table:visibility=\"visible\"");
         },
         "全部验证失败!"},
    };
    size_t reports = 0;
    for (const auto& e : edits) {
        SCOPED_TRACE(e.name);
        const Path edited = support::home() / "改过的文字.ods";
        fs::copy_file(workbook, edited, fs::copy_options::overwrite_existing);
        support::rewrite_saved_part(edited, "content.xml", e.edit);
        if (e.edit_workbook)
            e.edit_workbook(edited);
        EXPECT_THAT(support::report_on_opening(calc, log, edited, reports++),
                    StartsWith(std::string("文档中共有1个签章!") + e.verdict));
    }

    // A seal made before, over a sheet of Western text that hides nothing, still verifies (its authority is gone, so
    // its sealer is trusted in its place).
    const Path earlier = support::home() / "早先.ods";
    fs::copy_file(support::source_folder() / "tests/eseal/calc/sealed/workbook.ods", earlier);
    support::trust_sealer_of(earlier);
    EXPECT_THAT(support::report_on_opening(calc, log, earlier, reports++),
                StartsWith("文档中共有1个签章!全部验证成功!"));
}
