/*
 * Drives TextSealer against an in-memory document and a scripted user, and checks what sealing,
 * verifying, protecting, hiding, storing and removing do to both. The fixture owns one document,
 * one user and a list of seals; each seal joins its own FakeWriter to a TextSealer, so seals of
 * one document meet only through that shared document. A test scripts the answers and logins
 * first, then runs the command, then reads the verdict, the document and the texts shown. Texts
 * pile up in the scripted user until they are taken, so tests discard old ones before they check a
 * new message. Stored seals go back in as bytes or as a property bag, whole, cut or altered.
 */
#include <gmock/gmock.h>

#include "eseal/protected_password.h"
#include "eseal/text_sealer.h"
#include "fake_writer.h"
#include "platform/key_tree.h"
#include "platform/text.h"
#include "seal_properties.h"
#include "support/files.h"
#include "support/scripted_seal_ui.h"
#include "support/seals.h"

using namespace eseal;
using support::FakeDocument;
using support::FakeWriter;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

namespace {

constexpr char kOptions[] = R"(software\VEMO)";
// Red sits in the lowest byte here, so this is not the 0xFF0000 of web colours.
constexpr int32_t kRed = 0x0000FF;

/// One document with seals on it, and the person in front of it.
struct Sealing : testing::Test {
    /// A seal in the document, as it was stored, or a new one.
    struct Seal {
        // Without stored bytes Load is not called at all, so an empty stream gives a new seal and
        // does not test loading.
        Seal(FakeDocument& document, SealUi& ui, const Bytes& stored = {}) : host(document), sealer(host, ui) {
            if (!stored.empty())
                sealer.Load(stored);
        }
        // Must stay above the sealer: members are built in the order of declaration, and the
        // sealer is handed a reference to this host.
        FakeWriter host;
        TextSealer sealer;
    };

    // Each seal lives on the heap, so the returned reference and the sealer's link to its host
    // survive when the vector grows. They end when the seals are cleared, as reopening does.
    Seal& add_seal(const Bytes& stored = {}) { return *seals.emplace_back(std::make_unique<Seal>(doc, ui, stored)); }

    /// Seals with the first seal, or `seal`, as `user`.
    bool seal_as(const std::string& user, Seal* seal = nullptr) {
        // Falls back to the first seal, so at least one must have been added.
        seal = seal ? seal : seals.front().get();
        ui.logins = {{user, support::kKeyPin}};
        // Success is read from the signature text: a refused, failed or cancelled sealing leaves
        // it as it was and gives false. On a seal that is already signed, true therefore means
        // that a new signature has replaced the old one.
        const std::string before = seal->sealer.engine().signature_text();
        seal->sealer.SignESeal();
        return seal->sealer.engine().signature_text() != before;
    }

    /// Closes the document and opens what was saved, as the word processor does. Gives the open-time report.
    std::string reopen() {
        // The properties are copied out before the seals are cleared, because each host takes its
        // own properties with it. References to seals from before this call are dead afterwards.
        std::vector<Bytes> stored;
        for (const auto& seal : seals)
            stored.push_back(seal->host.properties);
        seals.clear();
        for (const Bytes& properties : stored)
            add_seal(properties);
        // Set just before opening, so that a test can see whether opening alone marks the document
        // as changed.
        doc.saved = true;
        // Drops what loading the seals may have said; what remains afterwards comes from opening.
        ui.take_texts();
        // Only the first seal is told of the opening, yet its report counts the seals of the whole
        // document.
        seals.front()->sealer.OnDocumentOpened();
        const auto texts = ui.take_texts();
        return texts.empty() ? std::string() : texts.back();
    }

    TextSealer& first() { return seals.front()->sealer; }

    // Returns nothing because ASSERT_TRUE needs a void function. A failure here is recorded but
    // leaves only this helper; the calling test runs on.
    void set_options(const std::vector<platform::key_tree::NamedValue>& values) {
        ASSERT_TRUE(platform::key_tree::set(kOptions, values));
    }

    support::UsbKey key = support::with_seal(support::plug_in_key());
    support::ScriptedSealUi ui;
    FakeDocument doc;
    // Declared last and so destroyed first, while the document and the user that the seals refer
    // to still exist.
    std::vector<std::unique_ptr<Seal>> seals;
};

}  // namespace

TEST_F(Sealing, ASealVerifiesAfterReopeningAndEveryEditOfWhatItCoversBreaksIt) {
    add_seal();
    ASSERT_TRUE(seal_as("张三"));
    EXPECT_EQ(first().GetState(), 1);
    EXPECT_EQ(first().sign_type(), kWholeText);
    EXPECT_FALSE(ui.progress_open);

    EXPECT_THAT(reopen(), StartsWith("文档中共有1个签章!全部验证成功!\r\n\r\n\r\n签 章 人：张三\r\n签章时间："));
    EXPECT_TRUE(doc.saved) << "verifying changes nothing the user has to save";

    // Each case starts from this copy, so edits do not add up. Assigning it back changes the same
    // document object, which the seal's host keeps referring to.
    const FakeDocument sealed = doc;
    const struct {
        const char* name;
        void (*edit)(FakeDocument&);
        // What VerifyESeal gives: 1 for valid, 0 for failed. GetState tells the same failure as
        // -1, since its 0 stands for an unsealed sample.
        short verdict;
    } cases[] = {
        {"character", [](FakeDocument& d) { d.type(3, "二"); }, 0},
        {"colour", [](FakeDocument& d) { d.body[4].colour = kRed; }, 0},
        {"comment", [](FakeDocument& d) { d.comments.push_back("批注"); }, 0},
        {"text box",
         [](FakeDocument& d) {
             d.floating_objects.push_back({17, "框"});
         },
         0},
        {"character outside GBK", [](FakeDocument& d) { d.type(0, "\U0001F600"); }, 0},
        {"size, which was not signed", [](FakeDocument& d) { d.body[4].size = 12; }, 1},
        {"nothing", [](FakeDocument&) {}, 1},
    };
    for (const auto& c : cases) {
        doc = sealed;
        c.edit(doc);
        EXPECT_EQ(first().VerifyESeal(), c.verdict) << c.name;
        // The last case changes nothing and must be valid again, so a failed verdict may not stick
        // to the seal.
        EXPECT_EQ(first().GetState(), c.verdict == 1 ? 1 : -1) << c.name;
    }
}

// Sizes are signed only when the options say so at sealing; verifying goes by what the seal stored, whatever the
// options say by then.
TEST_F(Sealing, ASizeEditBreaksAWholeDocumentSealOnlyWhenSizesWereSigned) {
    for (const uint32_t sizes : {0U, 1U}) {
        SCOPED_TRACE(sizes);
        doc = FakeDocument();
        seals.clear();
        set_options({{"bSignFontSize", sizes}});
        add_seal();
        ASSERT_TRUE(seal_as("张三"));
        // The option is turned round after sealing. Sealed with 0, it now reads 1, and a size edit
        // must still pass; sealed with 1, it now reads 0, and the same edit must fail.
        set_options({{"bSignFontSize", 1U - sizes}});
        EXPECT_EQ(first().VerifyESeal(), 1);
        doc.body[4].size = 12;
        EXPECT_EQ(first().VerifyESeal(), sizes ? 0 : 1);
    }
}

TEST_F(Sealing, ASelectionSealCoversOnlyItsBookmarkAndFailsWithoutIt) {
    set_options({{"bSignSupportSelect", 1U}, {"bSignFontSize", 1U}});
    add_seal();
    doc.selection = {3, 8};
    // Answers the question whether only the selection is to be sealed. The cell test below answers
    // its own question in the same way.
    ui.yes_or_no = {true};
    ASSERT_TRUE(seal_as("张三"));
    EXPECT_EQ(first().sign_type(), kSelection);
    EXPECT_TRUE(doc.bookmarks.contains("VEMO_2"));

    doc.type(0, "X");
    EXPECT_EQ(first().VerifyESeal(), 1) << "outside";
    // Index 5 lies within the selection from 3 to 8, whether or not the character typed in front
    // has moved it along by one.
    doc.body[5].size = 12;
    EXPECT_EQ(first().VerifyESeal(), 0) << "a size inside, which was signed";
    // Putting the signed size back makes the seal valid again, so the next failure can only come
    // from the missing bookmark.
    doc.body[5].size = 10.5F;
    ASSERT_EQ(first().VerifyESeal(), 1);

    doc.bookmarks.clear();
    ui.take_texts();
    EXPECT_EQ(first().VerifyESeal(), 0);
    EXPECT_THAT(ui.take_texts(), ElementsAre(HasSubstr("签章使用的标签不存在")));
    EXPECT_THAT(first().result_text(), HasSubstr("签章验证失败!"));
    first().VerifyDocAllESeal();
    EXPECT_THAT(ui.take_texts().back(), StartsWith("文档中共有1个签章!全部验证失败!"));
}

TEST_F(Sealing, ACellSealCoversOnlyItsCell) {
    set_options({{"bSignSupportCell", 1U}});
    // The cell's text ends with \r\a. The question shows the \r, followed by its own line breaks,
    // but not the \a.
    doc.seal_cell = FakeDocument("甲方（盖章）：\r\a").body;
    add_seal();
    ui.yes_or_no = {true};
    ASSERT_TRUE(seal_as("张三"));
    EXPECT_EQ(first().sign_type(), kSealCell);
    EXPECT_THAT(ui.boxes.front().text, HasSubstr("所在单元格内容为：\r\n甲方（盖章）：\r\r\n\r\n是否"));

    // The cell is held apart from the body, so typing into the body leaves the sealed content
    // alone.
    doc.type(0, "X");
    EXPECT_EQ(first().VerifyESeal(), 1) << "outside the cell";
    doc.seal_cell->at(0).colour = kRed;
    EXPECT_EQ(first().VerifyESeal(), 0);
    doc.seal_cell.reset();
    EXPECT_EQ(first().VerifyESeal(), 0) << "the seal has left its cell";
}

TEST_F(Sealing, AManagedSealIsLoggedUnderTheDocumentsNameAndAnUnmanagedOneNever) {
    support::SealServer server;
    server.set_state(42, 2);
    add_seal();
    ASSERT_TRUE(seal_as("张三"));
    EXPECT_THAT(server.take_calls(), IsEmpty());

    // Puts a managed seal on the key that is already plugged in. Until here its seal named no
    // service, which is why the server has heard nothing.
    support::with_seal(key, {"--id", "42", "--service", server.url()});
    doc.type(0, "新");
    ASSERT_TRUE(seal_as("张三"));
    EXPECT_THAT(server.take_calls(), testing::Contains(testing::AllOf(StartsWith("EsealLog eseal_id=42 operate_time="),
                                                                      testing::EndsWith("=文档名称：合同 一.odt"))));
    // The log's description ended with the document's name before; a memo takes that place in the
    // next entry.
    first().SetSignLogMemo("审批单 7");
    doc.type(0, "再");
    ASSERT_TRUE(seal_as("张三"));
    EXPECT_THAT(server.take_calls(), testing::Contains(testing::EndsWith("operate_describe=审批单 7")));
}

TEST_F(Sealing, AMixedReportCountsByOutcomeNotByWords) {
    add_seal();
    auto& second = add_seal();
    // The signer's name contains 失败, the word for failure. A report that counted by searching the
    // result texts would take this valid seal for a failed one.
    const auto stranger = support::with_seal(support::plug_in_new_key("王失败"));
    ASSERT_TRUE(seal_as("张三"));
    // Typed between the two sealings: the first seal covers the text without it and fails, the
    // second covers the text with it and passes, which gives one of each in the report.
    doc.type(0, "改");
    ASSERT_TRUE(seal_as("王失败", &second));
    EXPECT_EQ(first().VerifyESeal(), 0);
    EXPECT_EQ(second.sealer.VerifyESeal(), 1);
    first().VerifyDocAllESeal();
    EXPECT_THAT(ui.take_texts().back(), StartsWith("文档中共有2个签章!1个签章验证成功，1个签章验证失败!\r\n"));
}

TEST_F(Sealing, VerifyingKeepsTheSavedFlagAndAnUnreadableSealNeverCountsAsValid) {
    add_seal();
    ASSERT_TRUE(seal_as("张三"));
    ASSERT_EQ(first().VerifyESeal(), 1);
    // Both values are tried: a verification that simply set the flag would be caught by the first,
    // one that marked the document as changed by the second.
    doc.saved = false;
    first().VerifyDocAllESeal();
    EXPECT_FALSE(doc.saved) << "the user's own changes still ask to be saved";
    doc.saved = true;
    first().VerifyDocAllESeal();
    EXPECT_TRUE(doc.saved);

    // Protected by someone else, under a password that no seal here can read: the text is read as it stands, the
    // protection stays, and the earlier success is not reported again once the text has changed.
    doc.is_protected = true;
    // Set directly in the document rather than through ProtectDoc, so no seal gets to know the
    // password.
    doc.password = "unknown";
    ui.take_texts();
    EXPECT_EQ(first().VerifyESeal(), 1);
    EXPECT_TRUE(doc.is_protected);
    doc.body.front().text = "乙";
    EXPECT_EQ(first().VerifyESeal(), 0);
    first().VerifyDocAllESeal();
    EXPECT_THAT(ui.take_texts().back(), StartsWith("文档中共有1个签章!全部验证失败!"));
    EXPECT_TRUE(doc.is_protected);
}

TEST_F(Sealing, AStrangerCanNeitherResealNorRemoveAndProtectionStays) {
    add_seal();
    ASSERT_TRUE(seal_as("张三"));
    ASSERT_TRUE(first().ProtectDoc("pass-word-12"));
    const auto stranger = support::with_seal(support::plug_in_key(support::KeyType::kSm2));

    EXPECT_FALSE(seal_as("李四"));
    // The login is scripted anew before each command, so no command depends on what the one before
    // has used up.
    ui.logins = {{"李四", support::kKeyPin}};
    first().RunCommand(kCommandProtection);
    EXPECT_TRUE(doc.is_protected) << "a stranger cannot unlock";
    ui.logins = {{"李四", support::kKeyPin}};
    first().RunCommand(kCommandRemove);
    EXPECT_FALSE(seals.front()->host.deleted);
    EXPECT_TRUE(doc.is_protected);
    EXPECT_EQ(doc.password, "pass-word-12");
    EXPECT_EQ(first().VerifyESeal(), 1);
    EXPECT_FALSE(ui.progress_open);

    // The owner's key has been plugged in all along, so it is the login that decides between
    // refusal and removal.
    ui.logins = {{"张三", support::kKeyPin}};
    ui.take_texts();
    first().RunCommand(kCommandRemove);
    EXPECT_TRUE(seals.front()->host.deleted);
    EXPECT_THAT(ui.take_texts(), ElementsAre("签章移除成功!"));
}

TEST_F(Sealing, ARenewedCertificateMayUnlockResealAndRemove) {
    add_seal();
    ASSERT_TRUE(seal_as("张三"));
    ASSERT_TRUE(first().ProtectDoc("pass-word-12"));
    // With the old key gone, only the new certificate can prove who is asking. It matches the
    // seal's owner by person, not by key.
    key.pull_out();
    const auto renewed = support::with_seal(support::plug_in_new_key("张三"));

    ui.logins = {{"张三", support::kKeyPin}};
    first().RunCommand(kCommandProtection);
    EXPECT_FALSE(doc.is_protected);
    ui.logins = {{"张三", support::kKeyPin}};
    // The same command works both ways: it has just lifted the protection and now puts it back.
    first().RunCommand(kCommandProtection);
    ASSERT_TRUE(doc.is_protected);
    EXPECT_TRUE(seal_as("张三")) << "re-sealing a protected document";
    // Sealing again has to get past the protection and must leave it in force afterwards.
    EXPECT_TRUE(doc.is_protected);
    EXPECT_EQ(first().VerifyESeal(), 1);
    ui.logins = {{"张三", support::kKeyPin}};
    first().RunCommand(kCommandRemove);
    EXPECT_TRUE(seals.front()->host.deleted);
}

TEST_F(Sealing, AFailedOrCancelledResealingLeavesTheOldSealAsItWas) {
    add_seal();
    ASSERT_TRUE(seal_as("张三"));
    const Bytes stored = first().Save();
    set_options({{"bSignSupportSelect", 1U}});
    doc.selection = {3, 8};

    // Two keys: the user is asked which, and cancels.
    const auto other = support::plug_in_key(support::KeyType::kSm2);
    ui.yes_or_no = {true};
    // No scripted login stands for cancelling the dialog.
    ui.logins.clear();
    const int dialogs = ui.login_dialogs;
    first().SignESeal();
    // Shows that the login dialog was reached. Otherwise the unchanged bytes below could come from
    // a sealing that stopped earlier.
    EXPECT_EQ(ui.login_dialogs, dialogs + 1);
    EXPECT_EQ(first().Save(), stored);

    // Without its seal file the key cannot seal. Redrawing the old seal leaves nothing to save.
    ui.yes_or_no = {true};
    std::filesystem::remove(key.file("ESEAL"));
    ui.take_texts();
    doc.saved = true;
    EXPECT_FALSE(seal_as("张三"));
    EXPECT_THAT(ui.take_texts(), testing::Not(IsEmpty()));
    EXPECT_TRUE(doc.saved);
    EXPECT_EQ(first().Save(), stored);
    // The user had agreed to seal the selection, so a new type written before the sealing
    // succeeded would show up here.
    EXPECT_EQ(first().sign_type(), kWholeText);
    EXPECT_EQ(first().VerifyESeal(), 1);
    EXPECT_FALSE(ui.progress_open);
}

// The bookmark over a new selection takes the seal's bookmark name only once the seal is made.
TEST_F(Sealing, ASelectionResealingThatFailsKeepsTheOldBookmarkWhereItWas) {
    set_options({{"bSignSupportSelect", 1U}});
    add_seal();
    doc.selection = {3, 8};
    ui.yes_or_no = {true};
    ASSERT_TRUE(seal_as("张三"));
    // A copy of the covered range, for comparison after the failed attempt.
    const auto covered = doc.bookmarks.at("VEMO_2");

    // Without its seal file the key cannot seal the next selection.
    const Bytes seal_file = support::read_bytes(key.file("ESEAL"));
    std::filesystem::remove(key.file("ESEAL"));
    doc.selection = {9, 12};
    doc.saved = true;
    ui.yes_or_no = {true};
    EXPECT_FALSE(seal_as("张三"));
    // Compares the whole map, so a temporary bookmark left behind fails as well as a moved one.
    // The extra parentheses keep the macro from splitting its argument at the commas.
    EXPECT_EQ(doc.bookmarks, (decltype(doc.bookmarks){{"VEMO_2", covered}}));
    EXPECT_TRUE(doc.saved);
    EXPECT_EQ(first().VerifyESeal(), 1);

    support::write_file(key.file("ESEAL"), seal_file);
    ui.yes_or_no = {true};
    ASSERT_TRUE(seal_as("张三"));
    EXPECT_EQ(doc.bookmarks, (decltype(doc.bookmarks){{"VEMO_2", {9, 12}}}));
    EXPECT_EQ(first().VerifyESeal(), 1);
}

TEST_F(Sealing, ADocumentThatCannotBeReadIsNeverSealed) {
    add_seal();
    const struct {
        const char* name;
        void (*prepare)(FakeDocument&);
        const char* told;
    } cases[] = {
        {"unreadable", [](FakeDocument& d) { d.unreadable = true; }, "读取文档内容出错!"},
        {"only blanks", [](FakeDocument& d) { d = FakeDocument(" \r\r\t"); }, "当前文档无内容!"},
        {"protected, password unknown", [](FakeDocument& d) { d.is_protected = true; }, "读取文档出错!"},
    };
    for (const auto& c : cases) {
        doc = FakeDocument();
        c.prepare(doc);
        ui.take_texts();
        EXPECT_FALSE(seal_as("张三")) << c.name;
        // Exactly one message for each refusal. A protected document that cannot be unlocked is
        // refused here, though verifying reads such a text as it stands.
        EXPECT_THAT(ui.take_texts(), ElementsAre(c.told)) << c.name;
        EXPECT_FALSE(ui.progress_open) << c.name;
    }
}

TEST_F(Sealing, AutomaticProtectionUsesTheConfiguredPasswordExactly) {
    ASSERT_TRUE(platform::key_tree::set(R"(software\VEMO)", {{"AutoProtectDocument", 1U}}));
    // Creates the key without any values.
    ASSERT_TRUE(platform::key_tree::set(R"(software\VEMOSign)"));
    const std::string configured = protected_password::configured();
    add_seal();
    ASSERT_TRUE(seal_as("张三"));
    EXPECT_TRUE(doc.is_protected);
    EXPECT_EQ(doc.password, configured);

    // A password that differs only in case is another password.
    std::string other = configured;
    // Swaps the case of each letter, so the result differs only if the password holds a letter.
    // The cast to unsigned char is needed because islower is undefined for negative values.
    for (char& c : other)
        c = static_cast<char>(std::islower(static_cast<unsigned char>(c)) ? std::toupper(c) : std::tolower(c));
    ASSERT_TRUE(first().UnprotectDoc(configured));
    ASSERT_TRUE(first().ProtectDoc(other));
    doc.type(0, "新");
    // The document is now protected with the other password, yet sealing again must leave the
    // configured one in place.
    ASSERT_TRUE(seal_as("张三"));
    EXPECT_EQ(doc.password, configured);
    const std::string stored = to_text(seals.front()->host.properties);
    EXPECT_EQ(stored.find(configured), std::string::npos) << "the password is never stored in clear";
}

TEST_F(Sealing, HidingHidesEverySealOfTheDocumentAndOwnHidingOnlyOne) {
    auto& one = add_seal();
    auto& two = add_seal();
    FakeDocument other_document;
    // Shares the user with the other two seals but stands in another document, so hiding must not
    // reach it.
    Seal elsewhere(other_document, ui);
    one.sealer.SetHide();
    EXPECT_FALSE(one.host.shown);
    EXPECT_FALSE(two.host.shown);
    EXPECT_EQ(two.sealer.GetVisible(), 0);
    EXPECT_TRUE(elsewhere.host.shown);
    EXPECT_TRUE(doc.saved);
    two.sealer.SetShow();
    EXPECT_TRUE(one.host.shown && two.host.shown);
    // Despite its name this hides only the seal it is called on; SetHide and SetShow are the calls
    // that reach every seal of the document.
    two.sealer.HideAllESeal();
    EXPECT_TRUE(one.host.shown);
    EXPECT_FALSE(two.host.shown);
}

TEST_F(Sealing, TheSealsOfADocumentShareItsPassword) {
    add_seal();
    auto& second = add_seal();
    EXPECT_FALSE(first().SetProtectPassword("x")) << "the document is not protected";
    ASSERT_TRUE(second.sealer.ProtectDoc("pw-of-second"));
    // A protected document is not protected a second time, so the second seal's password stays in
    // force.
    EXPECT_FALSE(first().ProtectDoc("again"));
    EXPECT_FALSE(first().UnprotectDoc("wrong"));
    EXPECT_TRUE(doc.is_protected);
    EXPECT_TRUE(first().UnprotectDoc("pw-of-second"));
    EXPECT_FALSE(doc.is_protected);

    // Unlocking from the menu of a seal that holds no password takes the document's, which another seal holds.
    SealPropertySet holder;
    // The password goes into the properties in its stored form, so loading this third seal makes
    // it the only holder of that password.
    holder.m_sDocProtectedPass = protected_password::stored_form("pw-of-third").value();
    add_seal(holder.stream());
    ASSERT_TRUE(seal_as("张三"));
    // Protected behind the seals' backs: ProtectDoc would have told the first seal the password,
    // and the lookup in the other seal would go untested.
    doc.is_protected = true;
    doc.password = "pw-of-third";
    ui.logins = {{"张三", support::kKeyPin}};
    ui.take_texts();
    first().RunCommand(kCommandProtection);
    EXPECT_THAT(ui.take_texts(), ElementsAre("文档保护解除成功!"));
    EXPECT_FALSE(doc.is_protected);
}

TEST_F(Sealing, TheMenuOffersWhatTheSealAllows) {
    add_seal();
    // Separators appear as empty texts, and disabled items get a suffix, so one list checks order,
    // wording and state together.
    const auto texts = [&](bool diagnostics = false) {
        std::vector<std::string> result;
        for (const MenuItem& item : first().ContextMenu(diagnostics))
            result.push_back(item.text + (item.enabled ? "" : " (off)"));
        return result;
    };
    EXPECT_THAT(texts(), ElementsAre("文档签章...", "验证签章... (off)", "", "证书信息... (off)", "签章时间... (off)",
                                     "", "删除样章", "", "关于..."));
    ASSERT_TRUE(seal_as("张三"));
    ASSERT_TRUE(first().ProtectDoc("pw"));
    // The seventh entry, index 6, is the removal line: it deletes a sample before sealing and
    // revokes a seal after it. Tests below read that index to tell which of the two a seal offers.
    EXPECT_THAT(texts(), ElementsAre("重新签章...", "验证签章...", "", "证书信息...", "签章时间...", "", "撤销签章",
                                     "重新锁定位置", "文档解锁...", "", "关于..."));
    EXPECT_EQ(texts(true).size(), 14U);
}

TEST_F(Sealing, StoredSealsLoadSafely) {
    add_seal();
    ASSERT_TRUE(seal_as("张三"));
    const Bytes stored = seals.front()->host.properties;
    Seal copy(doc, ui, stored);
    EXPECT_EQ(copy.sealer.VerifyESeal(), 1);
    // A stream cut anywhere loads and saves again without harm: through each length prefix, the block, and each of
    // the fields that follow it.
    std::vector<size_t> lengths;
    // Steps byte by byte through the first 8 and the last 120 bytes and by 97 between them. For
    // 1000 bytes that gives 0 to 8, then 105, 202 and so on to 881, and from there each length up
    // to 999.
    for (size_t length = 0; length < stored.size(); length += length < 8 || length + 120 > stored.size() ? 1 : 97)
        lengths.push_back(length);
    for (const size_t length : lengths) {
        Seal cut(doc, ui, Bytes(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(length)));
        EXPECT_FALSE(cut.sealer.Save().empty()) << length;
    }
    // A cut or shifted stream loads without harm, and what it holds is no valid seal.
    for (const Bytes& variant : {Bytes(stored.begin(), stored.begin() + 40), Bytes(stored.begin() + 1, stored.end())}) {
        Seal damaged(doc, ui, variant);
        EXPECT_NE(damaged.sealer.VerifyESeal(), 1);
        // The damage may or may not leave a signature text. If one is left, the seal counts as an
        // invalid seal, not as a sample that anyone may delete.
        if (!damaged.sealer.engine().signature_text().empty()) {
            EXPECT_EQ(damaged.sealer.GetState(), -1);
            EXPECT_EQ(damaged.sealer.ContextMenu(false)[6].text, "撤销签章") << "removing it needs its owner";
        }
    }
}

TEST_F(Sealing, ASealKeptInAPropertyBagVerifiesAndKeepsItsChoices) {
    add_seal();
    ASSERT_TRUE(seal_as("张三"));
    const PropertyBag bag = first().SaveBag();
    Seal copy(doc, ui);
    copy.sealer.LoadBag(bag);
    EXPECT_EQ(copy.sealer.VerifyESeal(), 1);
    EXPECT_EQ(copy.sealer.Save(), first().Save());

    // This form warns of no later version: 3 loads quietly and stays, one below 0 becomes 1.
    for (const auto& [stored, loaded] : {std::pair{3, 3}, std::pair{-4, 1}}) {
        PropertyBag changed = bag;
        // Binds by reference, so the assignment alters this copy of the bag; the original serves
        // the next round.
        for (auto& [name, value] : changed)
            if (name == "m_iVersion")
                value = int32_t{stored};
        ui.take_texts();
        Seal later(doc, ui);
        later.sealer.LoadBag(changed);
        EXPECT_THAT(ui.take_texts(), IsEmpty()) << stored;
        const PropertyBag saved = later.sealer.SaveBag();
        // Reads the version by its place in the bag, not by its name, so a change in the order of
        // the saved properties breaks this line.
        EXPECT_EQ(std::get<int32_t>(saved[18].second), loaded) << stored;
    }
}

TEST_F(Sealing, TheWordProcessorIsGivenTheTooltipAsPlainLines) {
    set_options({{"bSignSupportMemo", 1U}});
    // The note holds an ampersand, quotes and \r\n. In the tooltip the first two stay as they are,
    // without escapes, and the line break becomes a plain \n.
    ui.notes = {"甲&乙\r\n\"丙\""};
    add_seal();
    ASSERT_TRUE(seal_as("张三"));
    const std::string& tip = seals.front()->host.tip;
    EXPECT_THAT(tip, StartsWith("签 章 人：张三\n签章时间："));
    EXPECT_THAT(tip, testing::EndsWith("\n签章类型：对文档文字内容、文字颜色 签章\n批注信息：甲&乙\n\"丙\""));

    // Until it is verified, a stored seal says so; a hidden seal has none.
    Seal loaded(doc, ui, seals.front()->host.properties);
    // The tooltip reaches the host on redrawing, so it is checked only after this call.
    loaded.sealer.Redraw();
    EXPECT_EQ(loaded.host.tip, "签章还未有验证过\n请验证签章!");
    first().SetHide();
    EXPECT_EQ(seals.front()->host.tip, "");
}

TEST_F(Sealing, LoadingNormalisesTheDisplaySizeAndWarnsOfNewerSeals) {
    add_seal();
    const PixelSize natural = first().picture().size();
    const struct {
        int16_t percent;
        int16_t version;
        DisplaySize expected;
        size_t warnings;
    } cases[] = {
        {100, 2, {100, natural.width, natural.height}, 0},
        {0, 2, {100, natural.width, natural.height}, 0},
        {301, 2, {100, natural.width, natural.height}, 0},
        {150, 3, {150, 30, 20}, 1},
        {150, 101, {150, 30, 20}, 0},
    };
    for (const auto& c : cases) {
        SealPropertySet p;
        p.m_iDisPercent = c.percent;
        p.m_iDisWidth = 30;
        p.m_iDisHeight = 20;
        p.m_iVersion = c.version;
        ui.take_texts();
        Seal seal(doc, ui, p.stream());
        EXPECT_EQ(seal.sealer.display_size(), c.expected) << c.percent << " " << c.version;
        // Version 3 brings one warning when read from a stream, whereas the property bag loads the
        // same version quietly.
        EXPECT_EQ(ui.take_texts().size(), c.warnings) << c.version;
        EXPECT_EQ(seal.sealer.GetState(), 0) << "without a signature text it is the sample";
        EXPECT_TRUE(seal.sealer.movable());
    }
}

TEST_F(Sealing, ADamagedSignatureIsAnInvalidSealThatIsCountedAndNeedsItsOwner) {
    SealPropertySet p;
    // Not empty but unreadable: such a seal is invalid with state -1, whereas an empty signature
    // text makes a sample with state 0.
    p.signatureData = "not````a````seal";
    auto& damaged = add_seal(p.stream());
    EXPECT_EQ(damaged.sealer.VerifyESeal(), 0);
    EXPECT_EQ(damaged.sealer.GetState(), -1);
    damaged.sealer.VerifyDocAllESeal();
    EXPECT_THAT(ui.take_texts().back(), StartsWith("文档中共有1个签章!全部验证失败!"));
    EXPECT_EQ(damaged.sealer.ContextMenu(false)[6].text, "撤销签章");
    // No login is scripted and the signature names no owner, so the command ends without deleting.
    damaged.sealer.RunCommand(kCommandRemove);
    EXPECT_FALSE(damaged.host.deleted) << "nobody has proved to own it";
}

TEST_F(Sealing, PageTextsCannotEndTheirCdataSection) {
    add_seal();
    // The text's own ]]> would close the section early, so it is cut after ]] and a new section
    // starts with the >. A parser that joins the two sections gets a]]><x/> back unchanged.
    doc.pages = {"a]]><x/>", "b"};
    EXPECT_EQ(
        first().GetDocContentXML(),
        "<?xml version=\"1.0\" encoding=\"gb2312\"?><DocPagesContent><pageContent id=\"1\"><![CDATA[a]]]]><![CDATA[>"
        "<x/>]]></pageContent><pageContent id=\"2\"><![CDATA[b]]></pageContent></DocPagesContent>");
}
