// Who may change a seal in the real word processor, and whom a managed seal asks before it is made.

#include <gmock/gmock.h>

#include <functional>

#include "platform/key_tree.h"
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

/// Chooses a line of the seal's own menu, as a right click on the seal opens it.
void choose_from_seal_menu(const Writer& writer, MenuLine line) {
    // The sample seal stands where the cursor was, beside the contract's first lines.
    const auto where = writer.display.geometry(writer.window());
    writer.display.click({where.x + 416, where.y + 342}, 3);
    const auto menu_open = [] {
        return !support::run({"xdotool", "search", "--onlyvisible", "--classname", "^vemo$"}).output.empty();
    };
    if (!support::wait_until(menu_open))
        throw std::runtime_error("no seal menu");
    std::vector<std::string> keys = {"xdotool", "key"};
    keys.insert(keys.end(), static_cast<size_t>(line), "Down");
    keys.emplace_back("Return");
    support::run(keys);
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
    const std::string xml = support::run({"unzip", "-p", document, "content.xml"}).output;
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
