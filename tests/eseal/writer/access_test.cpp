// Who may change a seal in the real word processor, whom a managed seal asks before it is made, and that a seal is
// never edited as a form.

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "platform/folders.h"
#include "platform/key_tree.h"
#include "platform/text.h"
#include "support/files.h"
#include "support/seals.h"
#include "support/writer.h"

namespace {

using platform::Path;
using support::kProtectedNotice;
using support::kReport;
using support::kSealed;
using support::SealLog;
using support::Writer;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

constexpr char kOptions[] = R"(software\VEMO)";
constexpr char kAllValid[] = "文档中共有1个签章!全部验证成功!";
constexpr char kPinDialog[] = "请输入当前用户证书密码";
/// The caption of the refusal that the sealing itself shows; the seal's menu commands refuse under the seal's caption.
constexpr char kSealingRefusal[] = "^电子签章$";

/// Lines of the seal's menu, counted from its first below the title, for a seal whose position is locked, as it is
/// once the document has been opened again.
enum MenuLine {
    kReseal = 1,
    kRevoke = 5,
    kUnlockDocument = 7,  ///< in a protected document
};

/// The visible windows of the seal's own dialogs and menus. The menu's window has the caption of the seal's boxes.
std::vector<std::string> seal_windows() {
    std::vector<std::string> windows =
        platform::split(support::run({"xdotool", "search", "--onlyvisible", "--classname", "^vemo$"}).output, "\n");
    std::erase(windows, "");
    return windows;
}

/// Opens the seal's own menu with a right click on the seal, and gives its window.
std::string open_seal_menu(const Writer& writer) {
    const auto before = seal_windows();
    // The sample seal stands where the cursor was, beside the contract's first lines.
    const auto where = writer.display.geometry(writer.window());
    writer.display.click({where.x + 416, where.y + 342}, 3);
    std::string menu;
    const bool opened = support::wait_until([&] {
        for (const std::string& window : seal_windows())
            if (std::ranges::find(before, window) == before.end())
                menu = window;
        return !menu.empty();
    });
    if (!opened)
        throw std::runtime_error("no seal menu");
    return menu;
}

/// Closes the menu with a key and returns once its window has gone: until then it would answer for the box that a
/// command shows.
void close_seal_menu(const std::string& menu, const std::vector<std::string>& keys) {
    std::vector<std::string> command = {"xdotool", "key"};
    command.insert(command.end(), keys.begin(), keys.end());
    support::run(command);
    const auto gone = [&] {
        const auto windows = seal_windows();
        return std::ranges::find(windows, menu) == windows.end();
    };
    if (!support::wait_until(gone))
        throw std::runtime_error("the seal menu stays open");
}

void choose_from_seal_menu(const Writer& writer, MenuLine line) {
    const std::string menu = open_seal_menu(writer);
    std::vector<std::string> keys(static_cast<size_t>(line), "Down");
    keys.emplace_back("Return");
    close_seal_menu(menu, keys);
}

void type_pin(const Writer& writer) {
    const std::string pin_dialog = writer.display.wait_for_window(kPinDialog);
    writer.display.type(pin_dialog, support::kKeyPin);
    writer.display.press(pin_dialog, "Return");
}

/// Seals the newest seal again. The key still knows its PIN from the first sealing since the word processor started.
void seal_again(Writer& writer, const SealLog& log, size_t sealings) {
    writer.call("SignESeal", true);
    log.wait_for(kSealed, sealings);
    writer.finish_calls();
}

/// Verifies every seal of the open document as the toolbar does, and gives the report's first line.
std::string verify_all(Writer& writer, const SealLog& log, size_t& reports) {
    writer.call("VerifyDocAllESeal", true);
    const std::string report = log.wait_for(kReport, reports++);
    writer.dismiss_report();
    writer.finish_calls();
    return report.substr(0, report.find('\r'));
}

/// Typing into the sealed text is refused with the word processor's notice.
void expect_typing_refused(const Writer& writer) {
    // Escape lets go of the seal that a right click has chosen, and puts the cursor back into the text.
    writer.press_and_settle({"Escape", "ctrl+Home"});
    writer.press("x");
    writer.display.press(writer.display.wait_for_window(kProtectedNotice), "Return");
    ASSERT_TRUE(support::wait_until([&] { return !writer.display.find_window(kProtectedNotice); }));
}

/// A sample sealed by 张三's key, protected automatically after sealing, saved and closed.
Path protected_sealed_sample(Writer& writer, const SealLog& log, const std::string& name) {
    if (!platform::key_tree::set(kOptions, {{"AutoProtectDocument", 1U}}) ||
        !platform::key_tree::set(R"(software\VEMOSign)"))
        throw std::runtime_error("no options");
    const auto owner = support::with_seal(support::plug_in_key());
    Path document = support::sealed_text_sample(writer, log, name);
    owner.pull_out();
    return document;
}

/// Asks the open document whether its forms are in design mode, through a macro of the office profile's own; a seal
/// must not be edited as a form control.
class FormsDesignMode {
public:
    explicit FormsDesignMode(const Writer& writer) : m_writer(writer) {
        const std::string option = writer.profile_option();
        const Path profile = option.substr(option.find("file://") + 7);
        m_answer = profile.parent_path() / "design-mode";
        // The office suite lays out the profile's macros at its first start; this one goes in after that.
        const Path module = profile / "user" / "basic" / "Standard" / "Module1.xba";
        if (!std::filesystem::exists(module))
            throw std::runtime_error("the office profile has no macros yet");
        support::write_file(module, R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "module.dtd">
<script:module xmlns:script="http://openoffice.org/2000/script" script:name="Module1" script:language="StarBasic">
Sub Answer(sFile As String)
    Dim n As Integer
    Dim sAnswer As String
    sAnswer = "NotYet"
    On Error GoTo Tell
    sAnswer = CStr(ThisComponent.CurrentController.isFormDesignMode())
Tell:
    n = FreeFile
    Open sFile For Output As #n
    Print #n, sAnswer
    Close #n
End Sub
Sub SwitchOn()
    ThisComponent.CurrentController.setFormDesignMode(True)
End Sub
</script:module>
)");
    }

    /// Until the document has its view, as it may not yet have while the office is busy, the macro answers that it
    /// cannot tell yet; an error of its own would stop it at a message box, and the office would not take the next.
    bool on() const {
        std::string answer;
        if (!support::wait_until([&] {
                std::filesystem::remove(m_answer);
                run("Answer(\"" + m_answer.string() + "\")");
                answer = std::filesystem::exists(m_answer) ? to_text(support::read_bytes(m_answer)) : "";
                return answer.starts_with("True") || answer.starts_with("False");
            }))
            throw std::runtime_error("the macro never answered: " + answer);
        return answer.starts_with("True");
    }
    void switch_on() const { run("SwitchOn()"); }

private:
    void run(const std::string& call) const {
        support::run({std::string(support::kOffice) + "soffice", m_writer.profile_option(),
                      "macro:///Standard.Module1." + call});
    }

    const Writer& m_writer;
    Path m_answer;
};

}  // namespace

// Another person's key can open the seal's commands, but neither re-seals, removes the seal nor lifts the protection:
// after each refusal the text is still protected and the seal still valid, and nothing is left to save.
TEST(WriterSealAccess, AStrangerCanNeitherResealNorRevokeNorUnlockAndTheProtectionStays) {
    const SealLog log;
    Writer writer;
    const Path document = protected_sealed_sample(writer, log, "他人 合同");
    const std::string signature = support::saved_signature_text(document);
    const auto stranger = support::with_seal(support::plug_in_key(support::KeyType::kSm2));

    writer.open(document);
    size_t reports = 0;
    EXPECT_THAT(log.wait_for(kReport, reports++), StartsWith(kAllValid));
    writer.dismiss_report();
    const size_t logged = log.text().size();

    const struct {
        const char* name;
        std::function<void()> refused;
    } attempts[] = {
        {"re-sealing by script",
         [&] {
             writer.call("SignESeal", true);
             const std::string refusal = writer.display.wait_for_window(kSealingRefusal);
             writer.display.press(refusal, "Return");
             ASSERT_TRUE(support::wait_until([&] { return !writer.display.find_window(kSealingRefusal); }));
         }},
        {"re-sealing from the menu",
         [&] {
             choose_from_seal_menu(writer, kReseal);
             writer.display.press(writer.display.wait_for_window(kSealingRefusal), "Return");
             ASSERT_TRUE(support::wait_until([&] { return !writer.display.find_window(kSealingRefusal); }));
         }},
        {"revoking",
         [&] {
             choose_from_seal_menu(writer, kRevoke);
             writer.dismiss_report();
         }},
        {"unlocking the document",
         [&] {
             choose_from_seal_menu(writer, kUnlockDocument);
             writer.dismiss_report();
         }},
    };
    for (const auto& a : attempts) {
        SCOPED_TRACE(a.name);
        a.refused();
        writer.finish_calls();
        EXPECT_FALSE(writer.display.find_window(kPinDialog)) << "a stranger is refused before any PIN is asked";
        expect_typing_refused(writer);
        EXPECT_EQ(verify_all(writer, log, reports), kAllValid);
    }
    EXPECT_THAT(log.text().substr(logged), testing::Not(HasSubstr(kSealed)));
    EXPECT_TRUE(writer.quit()) << "a refusal changed the document";
    EXPECT_EQ(support::saved_signature_text(document), signature);
}

// A protected document sent to someone else: the protection's password lies in the sealer's own secrets, which the
// recipient's seals cannot read. The recipient's office verifies the text as it stands, and the protection stays.
TEST(WriterSealAccess, AProtectedDocumentVerifiesForSomeoneWhoCannotLiftItsProtection) {
    const SealLog log;
    Writer writer;
    for (const char* kind : {"text", "cell"}) {
        SCOPED_TRACE(kind);
        const bool cell = std::string(kind) == "cell";
        const Path document = cell ? [&] {
            if (!platform::key_tree::set(kOptions, {{"AutoProtectDocument", 1U}, {"bSignSupportCell", 1U}}))
                throw std::runtime_error("no options");
            const auto owner = support::with_seal(support::plug_in_key());
            Path sealed = writer.sample("受保护 单元格", "odt");
            writer.open(sealed);
            support::seal_and_close(
                writer, log, sealed,
                [&] {
                    writer.press_and_settle({"ctrl+End", "Up"});
                    writer.call("AddESeal");
                },
                1, true);
            return sealed;
        }()
                                   : protected_sealed_sample(writer, log, "受保护 合同");
        ASSERT_THAT(support::saved_part(document, "content.xml"), HasSubstr("VEMO_Protection"));
        // Another user's secrets: none of the sealer's.
        std::filesystem::remove(platform::config_folder() / "secrets.ini");
        const size_t reports = cell ? 1 : 0;
        EXPECT_THAT(support::report_on_opening(writer, log, document, reports), StartsWith(kAllValid));
        EXPECT_THAT(support::saved_part(document, "content.xml"), HasSubstr(R"(text:protected="true")"));
    }
}

// The owner's renewed certificate names the same person: it lifts the protection, re-seals what was typed since, and
// removes the seal.
TEST(WriterSealAccess, ARenewedCertificateOfTheOwnerUnlocksResealsAndRevokes) {
    const SealLog log;
    Writer writer;
    const Path document = protected_sealed_sample(writer, log, "续期 合同");
    const std::string signature = support::saved_signature_text(document);
    const auto renewed = support::with_seal(support::plug_in_new_key("张三"));

    writer.open(document);
    size_t reports = 0;
    EXPECT_THAT(log.wait_for(kReport, reports++), StartsWith(kAllValid));
    writer.dismiss_report();

    // The key proves that its holder is there by signing, and asks for its PIN to do so.
    choose_from_seal_menu(writer, kUnlockDocument);
    type_pin(writer);
    writer.dismiss_report();  // 文档保护解除成功!
    writer.press_and_settle({"Escape", "ctrl+End", "x"});
    EXPECT_FALSE(writer.display.find_window(kProtectedNotice));
    EXPECT_THAT(verify_all(writer, log, reports), StartsWith("文档中共有1个签章!全部验证失败!"));

    seal_again(writer, log, 1);
    EXPECT_EQ(verify_all(writer, log, reports), kAllValid);
    expect_typing_refused(writer);  // protected again after sealing

    choose_from_seal_menu(writer, kRevoke);
    writer.dismiss_report();  // 签章移除成功!
    writer.save(document);
    ASSERT_TRUE(writer.quit());
    const std::string xml = support::saved_part(document, "content.xml");
    EXPECT_THAT(xml, HasSubstr("采购合同"));
    EXPECT_THAT(xml, testing::Not(HasSubstr("VEMOSEAL1:")));
}

// Sealing a selection again and giving up at the PIN question must not move the old seal's bookmark to the new
// selection: the old seal still covers its own text.
TEST(WriterSealAccess, AResealingCancelledAtThePinLeavesTheOldSealValid) {
    auto key = support::with_seal(support::plug_in_key());
    ASSERT_TRUE(platform::key_tree::set(kOptions, {{"bSignSupportSelect", 1U}}));
    const SealLog log;
    Writer writer;
    const Path document = writer.sample("放弃 重签", "odt");
    writer.open(document);
    writer.call("AddESeal");
    writer.press_and_settle({"ctrl+Home", "shift+End"});
    support::seal_with_pin(writer, log, 0, true);
    writer.finish_calls();
    writer.save(document);
    ASSERT_TRUE(writer.quit());
    const std::string signature = support::saved_signature_text(document);

    // Opened again, so that the key asks for its PIN once more.
    writer.open(document);
    size_t reports = 0;
    EXPECT_THAT(log.wait_for(kReport, reports++), StartsWith(kAllValid));
    writer.dismiss_report();
    writer.press_and_settle({"ctrl+End", "shift+Home"});
    writer.call("SignESeal", true);
    writer.dismiss_report();  // 发现文档中有选中内容，是否对选中内容签章?
    writer.display.press(writer.display.wait_for_window(kPinDialog), "Escape");
    writer.finish_calls();
    EXPECT_EQ(verify_all(writer, log, reports), kAllValid);
    EXPECT_TRUE(writer.quit()) << "a cancelled sealing changed the document";

    // Outside the old selection an edit still passes; inside it fails.
    writer.open(document);
    EXPECT_THAT(log.wait_for(kReport, reports++), StartsWith(kAllValid));
    writer.dismiss_report();
    writer.press_and_settle({"ctrl+End", "x"});
    EXPECT_EQ(verify_all(writer, log, reports), kAllValid);
    writer.press_and_settle({"ctrl+Home", "Right", "x"});
    EXPECT_THAT(verify_all(writer, log, reports), StartsWith("文档中共有1个签章!全部验证失败!"));
    EXPECT_EQ(support::saved_signature_text(document), signature);
}

// A managed seal asks the service named by the user's options unless they say to use the seal's own address, and
// signs at the time that service gives. A seal that no service manages asks nobody, whatever the options say.
TEST(WriterSealAccess, AManagedSealAsksTheServiceThatWinsAndSignsAtItsTime) {
    support::SealServer own;
    support::SealServer optional;
    own.set_time("2031-02-03 04:05:06");
    optional.set_time("2032-03-04 05:06:07");
    for (const auto* server : {&own, &optional})
        server->set_state(42, 2);
    auto key = support::with_seal(support::plug_in_key(), {"--id", "42", "--service", own.url()});
    const SealLog log;
    Writer writer;
    const Path document = writer.sample("地址 合同", "odt");
    writer.open(document);
    writer.call("AddESeal");

    struct Case {
        const char* name;
        std::optional<uint32_t> use_own;  ///< no options at all when absent
        support::SealServer* asked;
        const char* time;
    };
    const Case cases[] = {
        {"no options", std::nullopt, &own, "2031-02-03 04:05:06"},
        {"the options' address", 0U, &optional, "2032-03-04 05:06:07"},
        {"the options say: the seal's own", 1U, &own, "2031-02-03 04:05:06"},
    };
    size_t sealings = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(platform::key_tree::remove_key(kOptions) || !platform::key_tree::exists(kOptions));
        if (c.use_own) {
            ASSERT_TRUE(
                platform::key_tree::set(kOptions, {{"bUseWSURLDefault", *c.use_own}, {"sWSURL", optional.url()}}));
        }
        if (sealings == 0)
            support::seal_with_pin(writer, log);
        else
            seal_again(writer, log, sealings);
        ++sealings;
        writer.finish_calls();
        const auto calls = c.asked->take_calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_THAT(calls.front(), StartsWith("EsealValidity eseal_id=42"));
        EXPECT_THAT(calls.back(), StartsWith(std::string("EsealLog eseal_id=42 operate_time=") + c.time));
        support::SealServer& other = c.asked == &own ? optional : own;
        EXPECT_THAT(other.take_calls(), IsEmpty());
    }
    writer.save(document);
    ASSERT_TRUE(writer.quit());
    writer.open(document);
    EXPECT_THAT(log.wait_for(kReport), HasSubstr("签章时间：2031年"));
    writer.dismiss_report();
    ASSERT_TRUE(writer.quit());

    // The same seal, no longer managed, with the options naming a service.
    support::with_seal(key);
    ASSERT_TRUE(platform::key_tree::set(kOptions, {{"bUseWSURLDefault", 0U}, {"sWSURL", optional.url()}}));
    writer.open(document);
    log.wait_for(kReport, 1);
    writer.dismiss_report();
    support::seal_with_pin(writer, log, sealings++);
    writer.finish_calls();
    EXPECT_THAT(own.take_calls(), IsEmpty());
    EXPECT_THAT(optional.take_calls(), IsEmpty());
}

// A document that opens with its forms in design mode leaves it when it holds seals; switched on again, it is left
// once more when the seal's menu is asked for.
TEST(WriterSealAccess, FormsDesignModeIsLeftWhenASealedDocumentOpensAndWhenTheSealsMenuIsAsked) {
    auto key = support::with_seal(support::plug_in_key());
    const SealLog log;
    Writer writer;
    const Path sealed = support::sealed_text_sample(writer, log, "表单 签章");
    const FormsDesignMode design_mode(writer);
    const Path plain = writer.sample("表单", "odt");

    writer.open(plain);
    ASSERT_TRUE(design_mode.on()) << "a document without seals opens as it would";
    ASSERT_TRUE(writer.quit());

    writer.open(sealed);
    log.wait_for(kReport);
    writer.dismiss_report();
    EXPECT_FALSE(design_mode.on());
    design_mode.switch_on();
    ASSERT_TRUE(design_mode.on());
    close_seal_menu(open_seal_menu(writer), {"Escape"});
    EXPECT_FALSE(design_mode.on());
}
