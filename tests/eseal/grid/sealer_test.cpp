/*
 * Tests GridSealer from end to end: signing, verifying, protection, removal and the open-time
 * report, with signatures from a real key over fake workbooks. Each test puts seals on the sheets,
 * scripts the user's answers in `ui`, runs a command and then looks at the workbook, the seal and
 * the texts that were shown. Logins have to be supplied before the command that asks for them, and
 * take_texts empties the list, so it also serves to discard earlier messages. reopen() sends the
 * stored properties through a fresh set of seals, as closing and opening the file would.
 */
#include <gmock/gmock.h>

#include "common/base64.h"
#include "eseal/grid_sealer.h"
#include "eseal/protected_password.h"
#include "fake_calc.h"
#include "grid_properties.h"
#include "platform/key_tree.h"
#include "platform/text.h"
#include "support/files.h"
#include "support/programs.h"
#include "support/scripted_seal_ui.h"
#include "support/seals.h"

using namespace eseal;
using support::FakeCalc;
using support::FakeWorkbook;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

namespace {

constexpr int32_t kRed = 0x0000FF;

/// Workbooks with seals on their sheets, and the person in front of them.
struct GridSealing : testing::Test {
    // A seal's object together with its sealer. The sealer is built on the host, so the host has
    // to be declared first.
    struct Seal {
        Seal(FakeWorkbook& book, size_t on_sheet, SealUi& ui, const Bytes& stored)
            : sheet(on_sheet), host(book, on_sheet), sealer(host, ui) {
            if (!stored.empty())
                sealer.Load(stored);
        }
        size_t sheet;
        FakeCalc host;
        GridSealer sealer;
    };

    // The first sheet starts with a text, a coloured number and an error, so its used range is two
    // rows by two columns with one cell unset.
    GridSealing() {
        book.sheets[0].set(1, 1, "Name");
        book.sheets[0].set(2, 1, "100", kRed);
        book.sheets[0].set_error(2, 2, "=1/0");
    }

    Seal& add_seal(size_t sheet = 0, const Bytes& stored = {}, FakeWorkbook* in = nullptr) {
        // The seals are held by pointer, so references handed out earlier stay valid when the list
        // grows.
        return *seals.emplace_back(std::make_unique<Seal>(in ? *in : book, sheet, ui, stored));
    }
    GridSealer& first() { return seals.front()->sealer; }

    // Signs with the given user's key and reports whether the signature text changed. A refused or
    // cancelled signing leaves the old text, which gives false.
    bool seal_as(const std::string& user, GridSealer* sealer = nullptr) {
        sealer = sealer ? sealer : &first();
        // This replaces the list of answers, so a login left over from an earlier step is not used
        // by mistake.
        ui.logins = {{user, support::kKeyPin}};
        const std::string before = sealer->engine().signature_text();
        sealer->SignESeal();
        return sealer->engine().signature_text() != before;
    }

    /// Closes the workbook and opens what was saved; gives the open-time report.
    std::string reopen() {
        std::vector<std::pair<size_t, Bytes>> stored;
        // The properties have to be copied out before the seals that hold them are destroyed.
        for (const auto& seal : seals)
            stored.emplace_back(seal->sheet, seal->host.properties);
        seals.clear();
        for (auto& sheet : book.sheets)
            std::erase_if(sheet.shapes, [](const GridShape& s) { return s.type == kSealShape; });
        for (const auto& [sheet, properties] : stored)
            add_seal(sheet, properties);
        // Set after loading, so a test can tell whether the verification that follows marks the
        // workbook as changed.
        book.saved = true;
        ui.take_texts();
        if (first().BeginOpenTimeReport())
            GridSealer::FinishOpenTimeReport();
        const auto texts = ui.take_texts();
        // Loading may show warnings of its own, so the report is taken as the last text.
        return texts.empty() ? std::string() : texts.back();
    }

    support::UsbKey key = support::with_seal(support::plug_in_key());
    support::ScriptedSealUi ui;
    FakeWorkbook book;
    std::vector<std::unique_ptr<Seal>> seals;
};

// The signature text holds its fields between runs of four backquotes. The tests use the signature
// in field 0, the public key in field 1 and the displayed content in field 5.
std::vector<std::string> signature_fields(const GridSealer& sealer) {
    return platform::split(sealer.engine().signature_text(), "````");
}

}  // namespace

// Rebuilds the signed block by hand and has openssl check it, so an error that signing and
// verifying share would still be found.
TEST_F(GridSealing, OpensslVerifiesTheSignatureOverTheSheetsBlock) {
    add_seal();
    ASSERT_TRUE(seal_as("张三"));
    const auto fields = signature_fields(first());
    ASSERT_EQ(fields.size(), 6U);
    const std::string separator = "[`~]";
    // The search starts behind the leading separator and finds the second one, where the part
    // about the picture begins.
    const size_t picture = fields[5].find(separator, separator.size());
    ASSERT_NE(picture, std::string::npos);
    EXPECT_EQ(fields[5].substr(0, picture), separator + "1:;2:;3:") << "the displayed content";
    // The signed block has the frame of the displayed content, but its second part is filled with
    // cells, shapes and note. The part about the picture is taken from the signature text, as it
    // is the same in both.
    const std::string block =
        separator +
        platform::to_gbk(
            "1:;2:RowBegin:1,Count:1,ColumnBegin:2,Count:2;\tName:0,宋体,11.00;\t:0,宋体,11.00;\t100:255,"
            "宋体,11.00;\t=1/0:0,宋体,11.00;;PICINTO:ShapeCount:0\r\n;NOTEINFO:;3:") +
        fields[5].substr(picture);
    const auto checked = support::run({"openssl", "dgst", "-sha256", "-keyform", "DER", "-verify",
                                       support::write_file("public", base64_decode(fields[1])), "-signature",
                                       support::write_file("signature", base64_decode(fields[0]))},
                                      block);
    EXPECT_EQ(checked.output, "Verified OK\n") << checked.errors;
}

TEST_F(GridSealing, ASealVerifiesAfterReopeningAndEveryEditOfWhatItCoversBreaksIt) {
    book.sheets[0].shapes.push_back({kPictureShape, "图片 1", 50, 60, 10, 20});
    // This character is not in GBK. It has to be there before sealing, so that exchanging it for
    // its neighbour counts as an edit below.
    book.sheets[0].set(3, 1, "\U0001F600");
    add_seal();
    ASSERT_TRUE(seal_as("张三"));
    EXPECT_EQ(first().GetState(), 1);
    EXPECT_EQ(first().version(), 2);
    EXPECT_FALSE(ui.progress_open);
    EXPECT_TRUE(first().movable());
    // The spreadsheet shows the tip as plain lines.
    EXPECT_THAT(seals.front()->host.tip, HasSubstr("签 章 人：张三"));
    EXPECT_EQ(seals.front()->host.tip.find('<'), std::string::npos);

    EXPECT_THAT(reopen(), StartsWith("文档中共有1个签章!全部验证成功!\r\n\r\n\r\n签章人：张三\r\n签章时间："));
    EXPECT_TRUE(book.saved) << "verifying changes nothing the user has to save";
    EXPECT_FALSE(first().movable()) << "a loaded seal is locked";
    // Loading locks the seal itself, and the redraw passes the lock on to its object in the
    // workbook.
    first().Redraw();
    EXPECT_FALSE(seals.front()->host.movable) << "also in the workbook";
    EXPECT_TRUE(book.saved);

    // Taken after reopening, so the picture is shape 0 and the seal shape 1, as the cases below
    // expect. Every case starts from this copy.
    const FakeWorkbook sealed = book;
    const struct {
        const char* name;
        void (*edit)(FakeWorkbook&);
        short state;
    } cases[] = {
        {"text", [](FakeWorkbook& b) { b.sheets[0].at(1, 1).text = "Nam"; }, -1},
        {"colour", [](FakeWorkbook& b) { b.sheets[0].at(2, 1).font.colour = 0; }, -1},
        {"font", [](FakeWorkbook& b) { b.sheets[0].at(1, 1).font.name = "黑体"; }, -1},
        {"picture moved", [](FakeWorkbook& b) { b.sheets[0].shapes[0].left += 0.5F; }, -1},
        {"character outside GBK", [](FakeWorkbook& b) { b.sheets[0].at(3, 1).text = "\U0001F601"; }, -1},
        {"a cell further out", [](FakeWorkbook& b) { b.sheets[0].set(9, 9, "新"); }, -1},
        {"another sheet", [](FakeWorkbook& b) { b.sheets[1].set(1, 1, "别处"); }, 1},
        {"seal moved", [](FakeWorkbook& b) { b.sheets[0].shapes[1].top += 10; }, 1},
        {"nothing", [](FakeWorkbook&) {}, 1},
    };
    for (const auto& c : cases) {
        // The content is assigned and the object stays the same, because the hosts hold a
        // reference to `book`.
        book = sealed;
        c.edit(book);
        EXPECT_EQ(first().VerifyESeal(), c.state) << c.name;
        // GetState has to agree with the result just returned: 1 for verified and -1 for failed.
        // The successful cases come last, after a row of failures, so they also show that a
        // failure does not stick.
        EXPECT_EQ(first().GetState(), c.state) << c.name;
    }
    EXPECT_EQ(first().tip_text().find("签章验证失败"), std::string::npos);
}

TEST_F(GridSealing, ThreeSheetsGiveOneReportCountedByOutcome) {
    book.sheets[1].set(1, 1, "乙");
    book.sheets[2].set(1, 1, "丙");
    book.sheets[2].shapes.push_back({kPictureShape, "图片 1", 50, 60, 10, 20});
    add_seal(0);
    add_seal(1);
    add_seal(2);
    // A signer whose name holds the word for failure is counted by the outcome all the same.
    const auto stranger = support::with_seal(support::plug_in_new_key("王失败"));
    for (auto& seal : seals)
        ASSERT_TRUE(seal_as(&seal == &seals[1] ? "张三" : "王失败", &seal->sealer));
    // Changed after sealing, so exactly one of the three seals fails.
    book.sheets[1].at(1, 1).text = "改";
    const std::string report = reopen();
    // Two seals carry the signer's name with the word for failure in it. A count made by searching
    // the texts would take them for failed ones.
    EXPECT_THAT(report, StartsWith("文档中共有3个签章!2个签章验证成功，1个签章验证失败!\r\n"));
    EXPECT_THAT(report, HasSubstr("签章人：张三\r\n签章时间："));
    EXPECT_THAT(report, HasSubstr("签章类型：对所有文字单元格签章\r\n签章验证失败!!"));
}

// Only one open-time report can be due in the whole process. A second workbook is turned away
// until the first report's box has been closed.
TEST_F(GridSealing, OneOpenTimeReportWhileAnotherIsDueAndNoneWithoutASeal) {
    add_seal();
    ASSERT_TRUE(seal_as("张三"));
    FakeWorkbook other;
    other.sheets[0].set(1, 1, "x");
    auto& second = add_seal(0, {}, &other);
    ASSERT_TRUE(seal_as("张三", &second.sealer));
    ui.take_texts();

    EXPECT_TRUE(first().BeginOpenTimeReport());
    EXPECT_FALSE(second.sealer.BeginOpenTimeReport());
    // Nor while the report's box is open.
    bool second_began = true;
    // The hook runs while the report's box is up, which is the moment when another workbook might
    // try to start its own.
    ui.while_box_open = [&](const Box&) { second_began = second.sealer.BeginOpenTimeReport(); };
    GridSealer::FinishOpenTimeReport();
    ui.while_box_open = nullptr;
    EXPECT_FALSE(second_began);
    EXPECT_THAT(ui.take_texts(), ElementsAre(StartsWith("文档中共有1个签章!全部验证成功!")));
    EXPECT_TRUE(second.sealer.BeginOpenTimeReport()) << "once the box is closed";
    GridSealer::FinishOpenTimeReport();
    ui.take_texts();

    FakeWorkbook empty;
    auto& sample = add_seal(0, {}, &empty);
    EXPECT_FALSE(sample.sealer.BeginOpenTimeReport());
    // The sample is hidden on purpose, to show that verifying the document brings it back even
    // though it has nothing to verify.
    sample.sealer.SetHide();
    sample.sealer.VerifyDocAllESeal();
    EXPECT_THAT(ui.take_texts(), ElementsAre("文档中没有找到签章!"));
    EXPECT_TRUE(sample.host.visible && sample.sealer.shown()) << "verifying shows every seal, samples too";
}

TEST_F(GridSealing, AnEmptySheetIsNotSealedAndAFailedResealKeepsTheOldSeal) {
    FakeWorkbook empty;
    // An error is the only cell here, and it does not count as content worth sealing.
    empty.sheets[0].set_error(1, 1, "=1/0");
    auto& blank = add_seal(0, {}, &empty);
    EXPECT_FALSE(seal_as("张三", &blank.sealer));
    EXPECT_THAT(ui.take_texts(), ElementsAre("当前工作表无数据内容!"));
    EXPECT_FALSE(ui.progress_open);

    // A seal of the first content version, re-sealed over a sheet that has lost its text.
    GridPropertySet old = GridPropertySet::from_stream(blank.sealer.Save());
    // Resealing moves a seal to the second content version. That may happen only when the signing
    // succeeds, so the version must still be 1 after the refusal.
    old.m_iVersion = 1;
    auto& earlier = add_seal(0, old.stream(), &empty);
    EXPECT_FALSE(seal_as("张三", &earlier.sealer));
    EXPECT_EQ(earlier.sealer.version(), 1);
}

TEST_F(GridSealing, ASheetTooLargeToReadIsNeitherSealedNorValid) {
    // With the cells at the top left, the used area becomes 1,001 rows by 1,000 columns. That is
    // 1,001,000 cells, which the fake refuses to read.
    book.sheets[0].set(1'001, 1'000, "远处");
    add_seal();
    EXPECT_FALSE(seal_as("张三"));
    EXPECT_THAT(ui.take_texts(), ElementsAre("读取文档出错!"));
    EXPECT_FALSE(ui.progress_open);
}

TEST_F(GridSealing, AnUnverifiableSealFailsAndKeepsNoEarlierSuccess) {
    add_seal();
    ASSERT_TRUE(seal_as("张三"));
    // An earlier success is needed here, so that the test can show the later failure replacing it.
    ASSERT_EQ(first().VerifyESeal(), 1);
    // Protected with a password that no seal knows.
    for (auto& sheet : book.sheets) {
        sheet.is_protected = true;
        sheet.password = "unknown";
    }
    ui.take_texts();
    // The seal has no password to try, and the sheet cannot be read while protected under an
    // unknown one. The outcome is a failure, not the state from before.
    EXPECT_EQ(first().VerifyESeal(), -1);
    EXPECT_THAT(ui.take_texts(), ElementsAre("读取文档出错!"));
    first().VerifyDocAllESeal();
    EXPECT_THAT(ui.take_texts().back(), StartsWith("文档中共有1个签章!全部验证失败!"));
    EXPECT_TRUE(book.sheets[0].is_protected);

    // A damaged signature text is a failed seal too.
    GridPropertySet damaged = GridPropertySet::from_stream(first().Save());
    damaged.signatureData = "damaged";
    auto& broken = add_seal(1, damaged.stream());
    EXPECT_EQ(broken.sealer.VerifyESeal(), -1);
}

// Here the seal does have a password, but it no longer fits. Reading then goes on under the
// protection, without a message and without changing it.
TEST_F(GridSealing, AProtectionPasswordThatNoLongerWorksStillLetsTheSheetBeCheckedAndSealed) {
    add_seal();
    ASSERT_TRUE(seal_as("张三"));
    first().ProtectAll("known-pass-1");
    // Someone protected the sheets again with a password of their own: the seal's one no longer lifts it.
    for (auto& sheet : book.sheets)
        sheet.password = "theirs";
    ui.take_texts();
    EXPECT_EQ(first().VerifyESeal(), 1);
    EXPECT_THAT(ui.take_texts(), IsEmpty());
    book.sheets[0].set(3, 1, "再签");
    ASSERT_TRUE(seal_as("张三")) << testing::PrintToString(ui.take_texts());
    EXPECT_EQ(first().VerifyESeal(), 1);
    for (const auto& sheet : book.sheets) {
        EXPECT_TRUE(sheet.is_protected);
        EXPECT_EQ(sheet.password, "theirs");
    }
    // The seal keeps its own password, even though the sheets now answer to another.
    EXPECT_EQ(first().password(), "known-pass-1");
}

TEST_F(GridSealing, AutomaticProtectionProtectsEverythingAndNeverStoresThePasswordInClear) {
    // The setting has to be in place before the signing, which is what triggers the protection.
    ASSERT_TRUE(platform::key_tree::set(R"(software\VEMOSign)", {{"AutoProtectDocument", 1U}}));
    add_seal();
    ASSERT_TRUE(seal_as("张三")) << testing::PrintToString(ui.take_texts());
    const std::string configured = protected_password::configured();
    ASSERT_FALSE(configured.empty());
    EXPECT_TRUE(book.structure_protected);
    for (const auto& sheet : book.sheets) {
        EXPECT_TRUE(sheet.is_protected);
        // The whole workbook is protected, not just the sheet with the seal.
        EXPECT_EQ(sheet.password, configured);
    }
    const Bytes stored = seals.front()->host.properties;
    EXPECT_EQ(to_text(stored).find(configured), std::string::npos);
    // A sealer that has not loaded the stored properties knows no password.
    EXPECT_EQ(GridSealer(seals.front()->host, ui).password(), "");
    // Forty bytes reach into the first character of the word for success, which already differs
    // from the word for failure.
    EXPECT_EQ(reopen().substr(0, 40), std::string("文档中共有1个签章!全部验证成功!").substr(0, 40));
    EXPECT_EQ(first().password(), configured) << "read back from its stored form";
    EXPECT_TRUE(book.sheets[0].is_protected) << "verifying puts the protection back";

    // A password that differs only in case is replaced, not kept beside the configured one.
    std::string other = configured;
    // Only the case of the first character changes. If that character is not a letter nothing
    // changes, and the check below is skipped.
    other[0] = static_cast<char>(std::isupper(static_cast<unsigned char>(other[0])) ? std::tolower(other[0])
                                                                                    : std::toupper(other[0]));
    if (other != configured) {
        ASSERT_TRUE(seals.front()->host.set_workbook_protection(configured, false));
        ASSERT_TRUE(seals.front()->host.set_workbook_protection(other, true));
        // The sheets carry the other password by now, so the call is accepted and the seal learns
        // that password.
        first().ProtectAll(other);
        book.sheets[0].at(1, 1).text = "再";
        ASSERT_TRUE(seal_as("张三"));
        EXPECT_EQ(book.sheets[2].password, configured);
    }
}

TEST_F(GridSealing, AStrangerCanNeitherResealNorRemoveNorUnlockAndProtectionStays) {
    add_seal();
    ASSERT_TRUE(seal_as("张三"));
    first().ProtectAll("pass-word-12");
    ASSERT_TRUE(book.sheets[0].is_protected);
    // A second key with another signer's certificate is plugged in as well, so a login that itself
    // succeeds can still belong to the wrong person.
    const auto stranger = support::with_seal(support::plug_in_key(support::KeyType::kSm2));

    EXPECT_FALSE(seal_as("李四"));
    for (const int command : {kGridRemove, kGridProtection}) {
        // Supplied again for each command, so the second one meets a login of its own.
        ui.logins = {{"李四", support::kKeyPin}};
        first().RunCommand(command);
        EXPECT_FALSE(seals.front()->host.deleted);
        EXPECT_TRUE(book.sheets[0].is_protected && book.sheets[2].is_protected) << command;
        EXPECT_EQ(book.sheets[0].password, "pass-word-12");
    }
    // Cancelling the login leaves it protected too.
    ui.logins.clear();
    first().RunCommand(kGridRemove);
    EXPECT_TRUE(book.sheets[0].is_protected);
    EXPECT_EQ(first().VerifyESeal(), 1);

    ui.logins = {{"张三", support::kKeyPin}};
    ui.take_texts();
    first().RunCommand(kGridRemove);
    EXPECT_TRUE(seals.front()->host.deleted);
    EXPECT_THAT(ui.take_texts(), ElementsAre("签章移除成功!"));
    EXPECT_FALSE(book.sheets[0].is_protected) << "the only seal's workbook is left open";
}

TEST_F(GridSealing, RemovingASealProtectsAgainOnlyTheSheetOfASealOfTheSameWorkbook) {
    // A seal of another workbook comes first in the process.
    FakeWorkbook other;
    other.sheets[0].set(1, 1, "x");
    // This seal is added first, so code that took the first seal it finds, instead of one from the
    // same workbook, would act on the wrong one.
    auto& elsewhere = add_seal(0, {}, &other);
    book.sheets[1].set(1, 1, "乙");
    auto& mine = add_seal(0);
    auto& second = add_seal(1);
    ASSERT_TRUE(seal_as("张三", &mine.sealer));
    ASSERT_TRUE(seal_as("张三", &second.sealer));
    mine.sealer.ProtectAll("pass-word-12");

    // A seal that the spreadsheet will not let go of stays, and so does the protection.
    mine.host.refuse_deletion = true;
    // The owner logs in properly, so it is the spreadsheet's refusal alone that stops the removal.
    ui.logins = {{"张三", support::kKeyPin}};
    ui.take_texts();
    mine.sealer.RunCommand(kGridRemove);
    EXPECT_THAT(ui.take_texts(), IsEmpty());
    for (const auto& sheet : book.sheets)
        EXPECT_TRUE(sheet.is_protected);

    mine.host.refuse_deletion = false;
    ui.logins = {{"张三", support::kKeyPin}};
    mine.sealer.RunCommand(kGridRemove);
    ASSERT_TRUE(mine.host.deleted);
    EXPECT_FALSE(book.sheets[0].is_protected);
    // Removing a seal lifts the protection of the workbook. Only sheet 1, which still holds a
    // signed seal, is protected again, under the same password.
    EXPECT_TRUE(book.sheets[1].is_protected) << "the remaining seal's sheet";
    EXPECT_EQ(book.sheets[1].password, "pass-word-12");
    EXPECT_FALSE(book.sheets[2].is_protected);
    EXPECT_FALSE(other.sheets[0].is_protected);
    EXPECT_EQ(elsewhere.sealer.password(), "");
}

TEST_F(GridSealing, APasswordIsStoredOnlyOnceTheSpreadsheetTookIt) {
    add_seal();
    auto& second = add_seal(1);
    ASSERT_TRUE(seal_as("张三"));
    first().ProtectSheet("first-pass-1");
    EXPECT_TRUE(book.sheets[0].is_protected);
    EXPECT_FALSE(book.sheets[1].is_protected);
    // The second seal was never signed, but it takes the password too, since it belongs to the
    // same workbook.
    EXPECT_EQ(second.sealer.password(), "first-pass-1") << "the workbook's seals share it";
    // The sheet is protected already: the spreadsheet refuses, and the working password stays.
    first().ProtectSheet("second-pass2");
    EXPECT_EQ(first().password(), "first-pass-1");
    EXPECT_EQ(book.sheets[0].password, "first-pass-1");
    // Nor does a sheet protected under one password take another for the whole workbook; under its own it does.
    first().ProtectAll("second-pass2");
    EXPECT_EQ(second.sealer.password(), "first-pass-1");
    EXPECT_FALSE(book.sheets[1].is_protected);
    first().ProtectAll("first-pass-1");
    for (const auto& sheet : book.sheets)
        EXPECT_EQ(sheet.password, "first-pass-1");

    // Two unnamed workbooks are two workbooks.
    FakeWorkbook unnamed_a, unnamed_b;
    // With both names empty, only the identity of the workbook can tell the two apart.
    unnamed_a.full_name = unnamed_b.full_name = "";
    auto& a = add_seal(0, {}, &unnamed_a);
    auto& b = add_seal(0, {}, &unnamed_b);
    a.sealer.ProtectAll("only-for-a-1");
    EXPECT_EQ(a.sealer.password(), "only-for-a-1");
    EXPECT_EQ(b.sealer.password(), "");
}

TEST_F(GridSealing, TheToggleUsesTheConfiguredPasswordAndTheMenuOffersWhatTheSealAllows) {
    add_seal();
    // Gives the captions with a mark for disabled items, so one comparison covers order, wording
    // and state. Separators appear as empty texts.
    const auto texts = [](const std::vector<MenuItem>& items) {
        std::vector<std::string> result;
        result.reserve(items.size());
        for (const MenuItem& item : items)
            result.push_back(item.text + (item.enabled ? "" : " (off)"));
        return result;
    };
    // An unsigned seal is a sample: verifying and the two information items are off, and deleting
    // takes the place of removing.
    EXPECT_THAT(texts(first().ContextMenu()), ElementsAre("文档签章...", "验证签章... (off)", "", "证书信息... (off)",
                                                          "签章时间... (off)", "", "删除样章", "", "关于..."));
    ASSERT_TRUE(seal_as("张三"));
    EXPECT_THAT(texts(first().ContextMenu()),
                ElementsAre("重新签章...", "验证签章...", "", "证书信息...", "签章时间...", "", "撤销签章",
                            "重新锁定位置", "设置显示大小...", "文档保护...", "", "关于..."));

    ui.logins = {{"张三", support::kKeyPin}};
    ui.take_texts();
    first().RunCommand(kGridProtection);
    EXPECT_THAT(ui.take_texts(), ElementsAre("设置文档保护成功!"));
    EXPECT_EQ(book.sheets[1].password, protected_password::configured());
    EXPECT_THAT(texts(first().ContextMenu()), testing::Contains("文档解锁..."));
    // The display size cannot be changed while the workbook is protected, so its item is gone from
    // the menu.
    EXPECT_THAT(texts(first().ContextMenu()), testing::Not(testing::Contains("设置显示大小...")));

    ui.logins = {{"张三", support::kKeyPin}};
    first().RunCommand(kGridProtection);
    EXPECT_THAT(ui.take_texts(), ElementsAre("文档保护解除成功!"));
    EXPECT_FALSE(book.sheets[2].is_protected);
    // Unlocking also clears the password, so none is left for a later protection to pick up.
    EXPECT_EQ(first().password(), "");

    // A sample is deleted without a box and without asking for the key.
    FakeWorkbook other;
    auto& sample = add_seal(0, {}, &other);
    sample.sealer.RunCommand(kGridRemove);
    EXPECT_TRUE(sample.host.deleted);
    EXPECT_THAT(ui.take_texts(), IsEmpty());
}

TEST_F(GridSealing, StoredSealsLoadSafelyAndWarnOfNewerVersions) {
    add_seal();
    ASSERT_TRUE(seal_as("张三"));
    const GridPropertySet made = GridPropertySet::from_stream(first().Save());
    // Version 3 is kept and gives one warning. Versions 101 and -1 are not plausible, so they are
    // read as 1 without a message.
    const struct {
        const char* name;
        int16_t version;
        int16_t loaded;
        bool warned;
    } versions[] = {{"newer", 3, 3, true}, {"out of range", 101, 1, false}, {"negative", -1, 1, false}};
    for (const auto& v : versions) {
        GridPropertySet p = made;
        p.m_iVersion = v.version;
        ui.take_texts();
        auto& seal = add_seal(0, p.stream());
        EXPECT_EQ(seal.sealer.version(), v.loaded) << v.name;
        EXPECT_EQ(ui.take_texts().size(), v.warned ? 1U : 0U) << v.name;
    }

    // Cut after the range address: the fields read are kept and the seal is locked.
    const Bytes stream = made.stream();
    // Ten bytes are the five 16-bit numbers at the end, so the display sizes and the versions are
    // missing while the signature is whole.
    auto& cut = add_seal(0, Bytes(stream.begin(), stream.end() - 10));
    EXPECT_FALSE(cut.sealer.movable());
    EXPECT_TRUE(cut.sealer.picture().NeedsReload(true)) << "drawn as not verified until it is";
    EXPECT_EQ(cut.sealer.engine().signature_text(), made.signatureData);
    EXPECT_EQ(cut.sealer.VerifyESeal(), 1);

    GridPropertySet huge = made;
    // The stored length claims a gigabyte. The kept copy has to stay within its limit, whatever
    // the stream says.
    huge.headerLength = 1 << 30;
    EXPECT_LE(add_seal(0, huge.stream()).sealer.engine().kept_copy().size(), CSignUtil::kMaxKeptCopySize);

    // Only the size at 150% is taken as stored. For 100%, for 0 and for 301, which is beyond the
    // limit of 300, the seal falls back to 100% and its picture's own size. A width of 0 in this
    // table stands for that size.
    const struct {
        int16_t percent;
        int16_t width;
        DisplaySize loaded;
    } sizes[] = {{150, 40, {150, 40, 30}}, {100, 40, {100, 0, 0}}, {0, 40, {100, 0, 0}}, {301, 40, {100, 0, 0}}};
    for (const auto& s : sizes) {
        GridPropertySet p = made;
        p.m_iDisPercent = s.percent;
        p.m_iDisWidth = s.width;
        p.m_iDisHeight = 30;
        const GridSealer& seal = add_seal(0, p.stream()).sealer;
        const DisplaySize expected = s.loaded.width == 0
                                         ? DisplaySize{100, seal.picture().size().width, seal.picture().size().height}
                                         : s.loaded;
        EXPECT_EQ(seal.display_size(), expected) << s.percent;
    }

    // Without a signature there is nothing to verify and the seal may move.
    auto& blank = add_seal(0, GridPropertySet().stream());
    EXPECT_TRUE(blank.sealer.movable());
    EXPECT_FALSE(blank.sealer.BeginOpenTimeReport());
    EXPECT_EQ(blank.sealer.GetState(), 0);
}

TEST_F(GridSealing, TheOldestSealsAlsoCheckTheDigestOfTheirShapes) {
    book.sheets[0].shapes.push_back({kPictureShape, "图片 1", 50, 60, 10, 20});
    add_seal();
    ASSERT_TRUE(seal_as("张三"));
    GridPropertySet p = GridPropertySet::from_stream(first().Save());
    // An unset type and version 1 mark such a seal. Its shapes are not part of the signed text, so
    // their digest has to be checked as well.
    p.m_signType = kGridSignTypeUnset;
    p.m_iVersion = 1;
    // Without its digest such a seal cannot be checked; the sheet content alone never verifies it either.
    EXPECT_EQ(add_seal(0, p.stream()).sealer.VerifyESeal(), -1);
    // A SHA-1 digest has 20 bytes, so one of 19 cannot match and the seal fails.
    p.picHash = Bytes(19, 1);
    EXPECT_EQ(add_seal(0, p.stream()).sealer.VerifyESeal(), -1);

    // Made as an earlier release made it: the cells alone are signed, and the shapes are kept as a digest.
    CSignUtil engine(ui);
    ui.logins = {{"张三", support::kKeyPin}};
    ASSERT_EQ(engine.Login(), 0);
    const std::string cells = platform::to_gbk(
        "RowBegin:1,Count:1,ColumnBegin:2,Count:2;\tName:0,宋体,11.00;\t:0,宋体,11.00;\t100:255,宋体,11.00;"
        "\t=1/0:0,宋体,11.00;");
    ASSERT_EQ(engine.Sign("1:;2:" + cells + ";3:", "1:;2:;3:"), 1);
    p.signatureData = engine.signature_text();
    // The digest comes from openssl over a text written out by hand, so it does not depend on the
    // code under test. ShapeCount is 1 because the seals on the sheet are left out.
    const auto digest = support::run(
        {"openssl", "dgst", "-sha1", "-binary"},
        platform::to_gbk(
            "ShapeCount:1\r\nNo.2;Name:图片 1;Height:50.000000;Width:60.000000;Left:10.000000;Top:20.000000;"
            "Type:13"));
    ASSERT_EQ(digest.output.size(), 20U);
    p.picHash = to_bytes(digest.output);
    auto& old = add_seal(0, p.stream());
    EXPECT_EQ(old.sealer.VerifyESeal(), 1);
    EXPECT_THAT(old.sealer.result_text(), HasSubstr("\r\n签章类型：对所有文字单元格签章\r\n签章验证成功!"));
    EXPECT_THAT(old.host.tip, testing::Not(HasSubstr("对所有文字单元格签章"))) << "its tooltip names no type";
    // Its cells are as they were, but the picture has moved.
    book.sheets[0].shapes.front().left = 11;
    EXPECT_EQ(old.sealer.VerifyESeal(), -1);
}

TEST_F(GridSealing, AManagedSealIsCheckedAndLoggedUnderTheWorkbooksName) {
    support::SealServer server;
    server.set_state(42, 2);
    support::with_seal(key, {"--id", "42", "--service", server.url()});
    add_seal();
    ASSERT_TRUE(seal_as("张三"));
    const auto calls = server.take_calls();
    // One signing asks for the seal's validity twice and then writes one log entry.
    ASSERT_EQ(calls.size(), 3U) << testing::PrintToString(calls);
    EXPECT_THAT(calls[0], StartsWith("EsealValidity"));
    EXPECT_THAT(calls[0], HasSubstr("oper_type=1"));
    EXPECT_THAT(calls[1], StartsWith("EsealValidity"));
    EXPECT_THAT(calls[1], HasSubstr("oper_type=1"));
    EXPECT_THAT(calls[2], StartsWith("EsealLog eseal_id=42 "));
    // The log names the file alone, without its folder.
    EXPECT_THAT(calls[2], testing::EndsWith("=文档名称：b.ods"));

    // In state 3 the service reports the seal as lost, so signing has to be refused. State 2 above
    // allowed it.
    server.set_state(42, 3);
    ui.take_texts();
    EXPECT_FALSE(seal_as("张三"));
    EXPECT_THAT(ui.take_texts(), testing::Contains(HasSubstr("在线验证印章状态结果：印章已被挂失!")));

    // The service's library says itself that it cannot connect.
    server.vanish();
    const std::string before = first().engine().signature_text();
    // This message goes to the error stream and not through `ui`, so it has to be captured there.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(seal_as("张三"));
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("连接签章服务器失败，请检查网络连接状态！"));
    EXPECT_EQ(first().engine().signature_text(), before);
}

TEST_F(GridSealing, TheToggleFollowsTheFirstSeal) {
    std::vector<GridSealer*> all;
    all.reserve(3);
    for (int i = 0; i < 3; ++i)
        all.push_back(&add_seal().sealer);
    // The middle seal differs from the others on purpose. The first one is shown, so the toggle
    // hides all three instead of reversing each.
    all[1]->SetHide();
    GridSealer::ToggleShown(all);
    for (const auto& seal : seals)
        EXPECT_FALSE(seal->host.visible);
    GridSealer::ToggleShown(all);
    for (const auto& seal : seals)
        EXPECT_TRUE(seal->host.visible && seal->sealer.shown());

    // A workbook saved with its first seal hidden opens with that seal hidden, whatever the seal's own flag says.
    seals.front()->host.visible = false;
    GridSealer::ToggleShown(all);
    for (const auto& seal : seals)
        EXPECT_TRUE(seal->host.visible);
}

TEST_F(GridSealing, TheMenuChangesTheDisplaySizeAndOnlyTheOwnerUnlocksThePosition) {
    add_seal();
    ASSERT_TRUE(seal_as("张三"));
    // The answer that the size dialog will give when the command asks for it.
    ui.sizes = {{150, 120, 110}};
    first().RunCommand(kGridDisplaySize);
    EXPECT_EQ(first().display_size(), (DisplaySize{150, 120, 110}));
    // Read from what the host was given to store, so the new size is kept in the workbook and not
    // just in memory.
    EXPECT_EQ(GridPropertySet::from_stream(seals.front()->host.properties).m_iDisPercent, 150);

    first().RunCommand(kGridPosition);
    EXPECT_FALSE(seals.front()->host.movable);
    const auto stranger = support::with_seal(support::plug_in_key(support::KeyType::kSm2));
    ui.logins = {{"李四", support::kKeyPin}};
    ui.take_texts();
    // The command locks or unlocks depending on the present state. Here it would unlock, and the
    // wrong person's login leaves the seal locked.
    first().RunCommand(kGridPosition);
    EXPECT_FALSE(seals.front()->host.movable);
    EXPECT_THAT(ui.take_texts().back(), "解除签章位置锁定失败!");
    ui.logins = {{"张三", support::kKeyPin}};
    first().RunCommand(kGridPosition);
    EXPECT_TRUE(seals.front()->host.movable);
    EXPECT_THAT(ui.take_texts().back(), "解除签章位置锁定成功!");
}

TEST_F(GridSealing, HidingAndShowingKeepTheSavedFlag) {
    add_seal();
    ASSERT_TRUE(seal_as("张三"));
    // Signing stored the seal and cleared the flag, so it is set again to show that hiding and
    // showing leave it alone.
    book.saved = true;
    first().SetHide();
    EXPECT_FALSE(seals.front()->host.visible);
    EXPECT_FALSE(first().shown());
    // If the menu did open, this choice would run the verification and leave a text behind.
    ui.choices = {"验证签章..."};
    first().OnContextMenu();
    EXPECT_THAT(ui.take_texts(), IsEmpty()) << "a hidden seal has no menu";
    first().SetShow();
    EXPECT_TRUE(seals.front()->host.visible);
    EXPECT_TRUE(book.saved);
}
