/*
 * Drives the signing engine from login to ownership against plugged-in test keys, with a scripted
 * person answering its dialogs and collecting its message boxes. The suites share one fixture: a
 * test puts a key in, seals through seal_as(), then changes the key, the signature text, the
 * settings or the clock and looks at the return value and the boxes. take_texts() also empties the
 * boxes, so each check sees what came since the last one. Several tests write to the key tree, the
 * configuration folder or the log folder under the test's home, and the order of their steps
 * matters.
 */
#include "common/base64.h"
#include "engine_fixture.h"
#include "eseal/seal_file.h"
#include "platform/folders.h"
#include "platform/key_tree.h"
#include "platform/text.h"
#include "support/files.h"
#include "support/home.h"
#include "support/keys.h"
#include "support/programs.h"

using namespace eseal;
using support::KeyType;
using support::plug_in_key;
using support::plug_in_new_key;
using support::with_seal;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

using Sealing = EngineTest;
using Verifying = EngineTest;
using LoggingIn = EngineTest;
using SealFiles = EngineTest;
using Ownership = EngineTest;

// The blocks are compared byte for byte with blocks written out by hand: the format's worked example, whose stored
// block is the signed one, and a contract in GBK shown under another text.
TEST_F(Sealing, OpensslVerifiesTheSignatureOverABlockBuiltByHand) {
    // The three picture bytes 1, 2, 3 are AQID in Base64, which is how the picture stands in both
    // blocks below.
    const auto key = with_seal(plug_in_key(), {"--picture", support::write_file("picture", "\1\2\3")});
    // The signed block holds the content and the stored block the shown text, each between the
    // separators [`~] and followed by the picture. In the first case both texts are abc, so the
    // blocks are equal; in the second the signed one holds the GBK bytes and the stored one the
    // word shown.
    const struct {
        std::string content, shown, signed_block, stored_block;
    } cases[] = {
        {"abc", "abc", to_text(*from_hex("5B607E5D6162635B607E5D415149445B607E5D")),
         to_text(*from_hex("5B607E5D6162635B607E5D415149445B607E5D"))},
        {platform::to_gbk("合同"), "shown", "[`~]\xBA\xCF\xCD\xAC[`~]AQID[`~]", "[`~]shown[`~]AQID[`~]"},
    };
    ui.logins = {{"张三", support::kKeyPin}};
    ASSERT_EQ(engine.Login(), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        ASSERT_EQ(engine.Sign(c.content, c.shown), 1);
        EXPECT_THAT(ui.boxes, IsEmpty());
        EXPECT_FALSE(ui.progress_open);

        // The signature text is six fields joined by four backquotes. Field 0 is the signature and
        // field 1 the public key, both in Base64; field 4 with the key's serial gives the
        // container name, and field 5 is the stored block.
        const Texts parts = platform::split(engine.signature_text(), "````");
        ASSERT_EQ(parts.size(), 6U);
        EXPECT_EQ(parts[4] + '/' + key.serial(), key.container);
        EXPECT_EQ(parts[5], c.stored_block);
        // openssl reads the signed block from its standard input, not the stored one: in the GBK
        // case the two differ, and a signature over the shown text would not verify.
        const auto checked = support::run({"openssl", "dgst", "-sha256", "-keyform", "DER", "-verify",
                                           support::write_file("public", base64_decode(parts[1])), "-signature",
                                           support::write_file("signature", base64_decode(parts[0]))},
                                          c.signed_block);
        EXPECT_EQ(checked.output, "Verified OK\n") << checked.errors;
    }
}

// Each failing Sign must leave both the signature text and the kept copy of the seal file as the
// first, successful sealing left them. Empty content is turned down without a box, as the caller
// gets only -1.
TEST_F(Sealing, EveryFailureButCancelIsExplainedAndKeepsTheOldSeal) {
    const auto key = with_seal(plug_in_key());
    ASSERT_EQ(seal_as("张三"), 1);
    const std::string sealed = engine.signature_text();
    const Bytes copy = to_bytes(engine.kept_copy());

    EXPECT_EQ(engine.Sign("", "shown"), -1);
    EXPECT_THAT(ui.take_texts(), IsEmpty());
    // The third argument is a picture in Base64 that replaces the one from the key; ==== does not
    // decode to one.
    EXPECT_EQ(engine.Sign("x", "shown", "===="), -1);
    EXPECT_EQ(ui.take_texts().size(), 1U);
    // The key now carries another seal file than the one sealed with. The next Sign fails because
    // the shown text contains the block separator, and if it had already taken over the new file,
    // the comparison of the kept copies below would show it.
    with_seal(key, {"--id", "2"});
    EXPECT_EQ(engine.Sign("x", "a[`~]b"), -1);
    EXPECT_EQ(ui.take_texts().size(), 1U);
    key.pull_out();
    EXPECT_EQ(engine.Sign("x", "shown", "AQID"), -1);
    EXPECT_THAT(ui.take_texts(), ElementsAre("获取用户证书失败！"));

    EXPECT_EQ(engine.signature_text(), sealed);
    EXPECT_EQ(to_bytes(engine.kept_copy()), copy);
    EXPECT_FALSE(ui.progress_open);
}

// The limits belong to the period: at exactly `start` and `end` sealing works, one second outside
// either it is refused, with a different message on each side.
TEST_F(Sealing, TheCertificateMustBeInForceToTheSecond) {
    const auto key = plug_in_key(KeyType::kSm2);
    const Bytes certificate = engine.library().export_certificate(key.container).value();
    const int64_t start = engine.library().certificate_time(certificate, zrq::kCertValidFrom).value();
    const int64_t end = engine.library().certificate_time(certificate, zrq::kCertValidUntil).value();
    const std::pair<int64_t, Texts> cases[] = {
        {start - 1, {"证书未启用！"}}, {start, {}}, {end, {}}, {end + 1, {"证书已过期！"}}};
    // Every case gets an engine with its own fixed clock. Login succeeds even outside the period,
    // so it is Sign that checks it. The key has no seal file, which does no harm because the
    // picture is passed in.
    for (const auto& [now, boxes] : cases) {
        const support::ManualClock clock(now);
        CSignUtil then(ui, clock);
        ui.logins = {{"李四", support::kKeyPin}};
        ASSERT_EQ(then.Login(), 0);
        EXPECT_EQ(then.Sign("x", "", "AQID"), boxes.empty() ? 1 : -1);
        EXPECT_EQ(ui.take_texts(), boxes);
    }
}

// The registration in the key tree points to a library that does not exist. Login reports this
// with the path in an error box, and the later ReadSeal fails as well but must not add a second
// box with that caption.
TEST_F(Sealing, AMissingCertificateLibraryIsNamedOnce) {
    const std::string registration = std::string(R"(SOFTWARE\Classes\CLSID\)") + zrq::kClassId + R"(\InprocServer32)";
    ASSERT_TRUE(platform::key_tree::set(registration, {{"", "/nowhere/lib.so"}}));
    EXPECT_EQ(engine.Login(), CSignUtil::kNoCertificate);
    EXPECT_EQ(ui.boxes.at(0),
              (Box{BoxIcon::kError, "加载动态库(/nowhere/lib.so)失败,请确认该动态库是否存在!", "错误"}));
    EXPECT_EQ(engine.ReadSeal("a/b"), -1);
    EXPECT_EQ(std::ranges::count(ui.boxes, "错误", &Box::caption), 1);
}

TEST_F(Verifying, NeedsNoKeyAndCoversContentAndPictureOnly) {
    const auto key = with_seal(plug_in_key(KeyType::kSm2));
    ASSERT_EQ(seal_as("李四"), 1);
    key.pull_out();
    // Takes a pointer to a member, so that each case alters one field of an otherwise genuine
    // signature text.
    const auto changed = [&](std::string SignatureText::*field, std::string value) {
        SignatureText text = fields();
        text.*field = std::move(value);
        return text.joined();
    };
    // The sealing time may change and the seal still holds, while one letter of the content,
    // another picture or another certificate breaks it. The replaced block keeps the word shown
    // and differs only in its picture. A text of two fields is bad data, and empty content is
    // reported before any verdict.
    const struct {
        std::string content, text, box;
    } cases[] = {
        {"contract", engine.signature_text(), "验证成功"},
        {"contracT", engine.signature_text(), "验证失败"},
        {"contract", changed(&SignatureText::sign_time, "1"), "验证成功"},
        {"contract", changed(&SignatureText::content, "[`~]shown[`~]AQID[`~]"), "验证失败"},
        {"contract", changed(&SignatureText::content, "no block"), "验证失败"},
        {"contract", changed(&SignatureText::certificate, "AQID"), "验证失败"},
        {"contract", "a````b", "数据有误!"},
        {"", engine.signature_text(), "数据没有初始化!"},
    };
    CSignUtil reader(ui);
    // With true as its last argument VerifyData only returns the verdict, with false it also shows
    // it. Both are called, so exactly one box may appear for each case.
    for (const auto& c : cases) {
        EXPECT_EQ(reader.VerifyData(c.content, c.text, false), c.box == "验证成功");
        reader.VerifyData(c.content, c.text, true);
        EXPECT_THAT(ui.take_texts(), ElementsAre(c.box));
    }

    // The planted value has the shape of a whole block, with the picture AQID. The picture must
    // still come from the content field, and the verdict does not depend on the public key field.
    EXPECT_TRUE(reader.VerifyData("contract", changed(&SignatureText::public_key, "k[`~]x[`~]AQID[`~]k"), true));
    EXPECT_EQ(reader.picture(), engine.picture()) << "a picture planted outside the signature is shown";
}

// A forger changes the content, keeps the seal picture and signs the rebuilt block with a certificate of the same
// name that he made himself. The value fits that certificate; no trusted authority issued it.
TEST_F(Verifying, ASealByASelfMadeCertificateFailsAndSoDoesEverySealWithoutAuthorities) {
    // The log is written only where its folder already exists, so the folder is made before
    // anything is verified.
    const platform::Path log = platform::state_home() / "vmo_log" / "vemoSign.log";
    ASSERT_TRUE(platform::make_folders(log.parent_path()));
    with_seal(plug_in_key());
    ASSERT_EQ(seal_as("张三"), 1);
    const std::string honest = engine.signature_text();

    const platform::Path key = support::home() / "forged.key";
    const std::string certificate = support::run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-utf8",
                                                  "-subj", "/CN=张三", "-outform", "DER", "-keyout", key})
                                        .output;
    // The picture is taken from the honest seal, so the forged block differs from a genuine one
    // only in its content, and its signature fits the certificate made above.
    const Bytes picture = ContentBlock::find_in(fields().content).value().picture;
    SignatureText forged = fields();
    const std::string block = ContentBlock{"contract of 900", picture}.joined();
    forged.signature = base64_encode(support::run({"openssl", "dgst", "-sha256", "-sign", key}, block).output);
    forged.certificate = base64_encode(certificate);

    CSignUtil reader(ui);
    // The honest seal passes first, which shows that the failure after it comes from the
    // certificate and not from the set-up.
    EXPECT_TRUE(reader.VerifyData("contract", honest, true));
    EXPECT_FALSE(reader.VerifyData("contract of 900", forged.joined(), false));
    EXPECT_THAT(ui.take_texts(), ElementsAre("验证失败"));
    EXPECT_THAT(support::read_log(log),
                HasSubstr("seal signer: the certificate is not trusted: no trusted authority vouches for it"));
    EXPECT_EQ(reader.GetSignerName(true), "") << "the reader holds no seal";

    // Without trust anchors nothing may pass, not even the seal this same reader has just
    // accepted. The anchors are therefore not remembered from the earlier call.
    platform::remove_file(platform::config_folder() / "trust_anchors.pem");
    EXPECT_FALSE(reader.VerifyData("contract", honest, true));
    EXPECT_THAT(support::read_log(log),
                HasSubstr("seal signer: the certificate is not trusted: no trusted authority is configured"));
}

// The content contains the separator, so the signed bytes are [`~]pay[`~]never[`~]AQID[`~]. The
// forged block has an empty shown text and then never[`~]AQID where the picture belongs. If that
// were put back unread behind the content pay, the same signed bytes would result and the shorter
// document would verify.
TEST_F(Verifying, TheEndOfADocumentCannotBeMovedIntoTheSeal) {
    plug_in_key(KeyType::kSm2);
    ui.logins = {{"李四", support::kKeyPin}};
    ASSERT_EQ(engine.Login(), 0);
    ASSERT_EQ(engine.Sign("pay[`~]never", "", "AQID"), 1);
    EXPECT_TRUE(engine.VerifyData("pay[`~]never", engine.signature_text(), true));
    SignatureText forged = fields();
    forged.content = "[`~][`~]never[`~]AQID[`~]";
    EXPECT_FALSE(engine.VerifyData("pay", forged.joined(), true));
}

TEST_F(Verifying, TellsWhoSealedAndWhen) {
    // In a POSIX zone the sign is reversed, so CST-8 is eight hours ahead of UTC. The time
    // 1714957811 is 01:10:11 UTC on 6 May 2024 and must be shown as 09:10:11.
    setenv("TZ", "CST-8", 1);
    tzset();
    with_seal(plug_in_new_key("<b>王五", {"--type", "sm2"}));
    ASSERT_EQ(seal_as("<b>王五"), 1);
    // The sealing time is not signed, so the test can set a known one without spoiling the seal.
    SignatureText text = fields();
    text.sign_time = "1714957811";
    engine.set_signature_text(text.joined());

    EXPECT_EQ(engine.GetSignTimeISO(), "2024-05-06 09:10:11");
    EXPECT_EQ(engine.GetSignerCertInfo(zrq::kCertKeyType), "SM2");
    engine.ShowStoredSealInfo();
    EXPECT_THAT(ui.take_texts(), ElementsAre("签章用户：<b>王五\r\n签章时间：2024年05月06日 09时10分11秒"));
    // The name and the remark go into HTML and must be escaped there, while the message box above
    // shows the name as it is. A line break becomes <br>, and an empty remark drops its row, from
    // four rows to three.
    EXPECT_THAT(engine.GetTipHtml("一<&>\r\n二", "类型"),
                testing::AllOf(HasSubstr("rowspan=4"), HasSubstr("<td>&lt;b&gt;王五</td>"),
                               HasSubstr("<justify>一&lt;&amp;&gt;<br>二</justify>")));
    EXPECT_THAT(engine.GetTipHtml("", "类型"), testing::AllOf(HasSubstr("rowspan=3"), Not(HasSubstr("批注"))));

    engine.ShowSignerCert();
    ASSERT_THAT(ui.opened_files, ElementsAre(platform::temp_folder() / "cer.cer"));
    EXPECT_EQ(support::read_bytes(ui.opened_files[0]), base64_decode(text.certificate));
    // Bytes that are no certificate must not reach the program that opens files, so the count of
    // opened files stays at one.
    text.certificate = base64_encode("#!/bin/sh");
    engine.ShowCertFile(text.joined());
    EXPECT_EQ(ui.opened_files.size(), 1U);
}

// The first verification runs while the log folder is missing and must not create it; making the
// folder is what turns logging on. The file is readable and writable by its owner alone.
TEST_F(Verifying, IsLoggedOnlyOnRequestPrivatelyAndWithoutThePin) {
    const platform::Path log = platform::state_home() / "vmo_log" / "vemoSign.log";
    with_seal(plug_in_key(KeyType::kSm2));
    engine.VerifyData("a", "b", true);
    EXPECT_FALSE(std::filesystem::exists(log.parent_path()));

    ASSERT_TRUE(platform::make_folders(log.parent_path()));
    ASSERT_EQ(seal_as("李四"), 1);
    engine.VerifyData("contract", engine.signature_text(), true);
    EXPECT_THAT(support::read_log(log),
                testing::ContainsRegex("\n[0-9]{8} [0-9:]+ [0-9]+,签章验证成功\t File:[a-z_.]+,Line:[0-9]+\n"));
    EXPECT_THAT(support::read_log(log), Not(HasSubstr(support::kKeyPin)));
    EXPECT_EQ(support::mode_of(log), 0600U);
}

// With a single certificate Login chooses it without asking, and the PIN is asked for by Sign. One
// wrong PIN leaves nine of ten tries. With the switch EnableSingleInputPass at 0, Login no longer
// passes without a dialog.
TEST_F(LoggingIn, OneCertificateNeedsNoDialogButSignsOnlyWithItsPin) {
    EXPECT_EQ(engine.Login(), CSignUtil::kNoCertificate);
    EXPECT_THAT(ui.take_texts(), ElementsAre("未发现有效证书,请检查当前是否插入有效证书！"));

    const auto key = plug_in_key(KeyType::kSm2);
    ASSERT_EQ(engine.Login(), 0);
    EXPECT_EQ(engine.container(), key.container);
    EXPECT_EQ(ui.login_dialogs, 0);
    ui.logins = {{"李四", "wrong"}};
    EXPECT_EQ(engine.Sign("x", "", "AQID"), -1);
    EXPECT_THAT(ui.take_texts(), ElementsAre("密码输入有误，你还有9次尝试机会！"));

    ASSERT_TRUE(platform::key_tree::set(R"(software\VEMOSign)", {{"EnableSingleInputPass", 0U}}));
    EXPECT_EQ(engine.Login(), CSignUtil::kCancelled);
}

// The second key is there to make Login open its dialog, which it skips for a single certificate.
// Every try uses a new engine, so the count from 9 down to 0 cannot be held in the engine.
TEST_F(LoggingIn, WrongPinsCountDownAcrossEnginesAndLock) {
    const auto other = plug_in_key();
    plug_in_key(KeyType::kSm2);
    for (int left = 9; left >= 0; --left) {
        ui.logins = {{"李四", "wrong"}};
        EXPECT_EQ(CSignUtil(ui).Login(), CSignUtil::kCancelled);
        EXPECT_THAT(ui.take_texts(), ElementsAre("密码输入有误，你还有" + std::to_string(left) + "次尝试机会！"));
    }
    // After ten wrong tries even the right PIN is refused. With the other key pulled out Login
    // succeeds again, as it asks for no PIN, and the lock shows only when Sign needs one.
    ui.logins = {{"李四", support::kKeyPin}};
    EXPECT_EQ(engine.Login(), CSignUtil::kCancelled);

    other.pull_out();
    ASSERT_EQ(engine.Login(), 0);
    EXPECT_EQ(engine.Sign("x", "", "AQID"), -1);
    EXPECT_THAT(ui.take_texts().back(), HasSubstr("锁定"));
}

TEST_F(SealFiles, TheOlderFileServesOnlyWhereThereIsNoSignedOne) {
    const auto key = plug_in_key();
    EXPECT_EQ(engine.ReadSeal(key.container), -1);
    EXPECT_THAT(ui.take_texts(), ElementsAre("当前U-key不存在印章！"));

    with_seal(key, {"--file", "stamp2", "--picture", support::write_file("old", "o\0ld")});
    EXPECT_EQ(engine.ReadSeal(key.container), 0);
    EXPECT_EQ(engine.picture(), to_bytes("o\0ld"));

    // From here on the signed file lies beside the older one. However it is damaged, ReadSeal must
    // fail instead of turning to the older file, and the picture read before stays in place.
    const Bytes good = support::read_bytes(with_seal(key).file("ESEAL"));
    const auto flipped = [&](size_t at) {
        Bytes file = good;
        file[at] ^= 0x40;
        return file;
    };
    // Each flip changes one bit. Byte 1 belongs to the marker, bytes 28 and 400 are caught by the
    // signature, and the change at byte 15 is answered like a file that lacks its last byte.
    const std::pair<Bytes, const char*> cases[] = {
        {flipped(1), "无效的印章文件（标示不合法）"},
        {flipped(28), "印章签名验证失败，请联系管理员重新制作印章！"},
        {flipped(400), "印章签名验证失败，请联系管理员重新制作印章！"},
        {flipped(15), "无效的印章文件（内容不完整）"},
        {Bytes(good.begin(), good.end() - 1), "无效的印章文件（内容不完整）"},
    };
    for (const auto& [file, box] : cases) {
        support::write_file(key.file("ESEAL"), file);
        EXPECT_EQ(engine.ReadSeal(key.container), -1);
        EXPECT_THAT(ui.take_texts(), ElementsAre(box));
        EXPECT_EQ(engine.picture(), to_bytes("o\0ld"));
    }
}

TEST_F(SealFiles, TheKeptCopyVouchesForThePictureAndSurvivesAnyCut) {
    const auto key = with_seal(plug_in_key(KeyType::kSm2), {"--id", "-7", "--permission", "2"});
    ASSERT_EQ(seal_as("李四"), 1);
    const Bytes copy = to_bytes(engine.kept_copy());

    // A reopened document has only the picture and the kept copy, without a key. The length given
    // with the copy may be larger than the copy itself, here INT32_MAX, and must not be relied on
    // for reading.
    CSignUtil reopened(ui);
    reopened.set_picture(engine.picture());
    reopened.set_kept_copy(copy, INT32_MAX);
    const auto seal = reopened.RecheckESealFile();
    ASSERT_TRUE(seal);
    EXPECT_EQ(seal->id + seal->name, "-7李四");

    // One changed bit in the last byte of the picture is enough, since the copy's signature has to
    // match the picture set beside it.
    Bytes other_picture = engine.picture();
    other_picture.back() ^= 1;
    reopened.set_picture(other_picture);
    EXPECT_FALSE(reopened.RecheckESealFile());
    EXPECT_EQ(ui.take_texts().back(), "印章文件签名验证失败！");

    reopened.set_picture(engine.picture());
    // Every length from -1 and 0 up to one byte short of the whole must be refused. The genuine
    // picture is set again first, so that only the length can be the cause.
    for (int64_t length = -1; length < std::ssize(copy); ++length) {
        reopened.set_kept_copy(copy, length);
        ASSERT_FALSE(reopened.RecheckESealFile()) << length;
    }

    platform::remove_file(with_seal(key, {"--file", "stamp2"}).file("ESEAL"));
    ASSERT_EQ(seal_as("李四"), 1);
    EXPECT_TRUE(engine.kept_copy().empty()) << "the copy of an earlier seal file outlives its seal";
}

TEST_F(SealFiles, ACutSealFileOnTheKeySealsNothing) {
    const auto key = with_seal(plug_in_key());
    const Bytes whole = support::read_bytes(key.file("ESEAL"));
    // The lengths below are derived from this size: an empty file would make size() - 1 wrap round
    // and reach past the end.
    ASSERT_GT(whole.size(), 64U);
    for (const size_t length : {size_t{0}, size_t{1}, size_t{16}, whole.size() / 2, whole.size() - 1}) {
        support::write_file(key.file("ESEAL"), ByteView(whole).first(length));
        EXPECT_NE(seal_as("张三"), 1) << length;
        EXPECT_TRUE(engine.signature_text().empty()) << length;
    }
}

// The seal file is complete and correctly signed, but by an authority made for this test. It gets
// the same message as a file whose bytes were altered.
TEST_F(SealFiles, ASealFileMadeUnderAnotherAuthoritySealsNothing) {
    const auto key = plug_in_key();
    const support::Finished made =
        support::run({support::sim_folder() / "provision", "seal", support::new_authority("forger"), key.folder});
    ASSERT_EQ(made.status, 0) << made.errors;
    EXPECT_NE(seal_as("张三"), 1);
    EXPECT_THAT(ui.take_texts(), ElementsAre("印章签名验证失败，请联系管理员重新制作印章！"));
    EXPECT_TRUE(engine.signature_text().empty());
}

TEST_F(Ownership, ARenewedCertificateOwnsTheSealAndANamesakeDoesNot) {
    const auto first = with_seal(plug_in_key(KeyType::kSm2));
    // No seal is stored yet, so there is no owner to differ from and the check passes.
    EXPECT_TRUE(engine.CheckStoredOwner());
    ASSERT_EQ(seal_as("李四"), 1);
    first.pull_out();

    const std::string refusal = "该签章所有者为“李四”,只有李四可以执行该操作!";
    // Each namesake differs from the sealer in one of the two identifiers only, so neither the
    // name nor a single matching identifier is enough. The first box comes from CheckOwner within
    // seal_as, the second from CheckStoredOwner, and they differ in their caption.
    for (const char* differing : {"--owner", "--entity"}) {
        const auto namesake = plug_in_new_key("李四", {"--type", "sm2", differing, "other"});
        EXPECT_EQ(seal_as("李四"), -1);
        EXPECT_FALSE(engine.CheckStoredOwner());
        EXPECT_THAT(std::exchange(ui.boxes, {}),
                    ElementsAre(Box{BoxIcon::kWarning, refusal, "电子签章"}, Box{BoxIcon::kWarning, refusal}));
        namesake.pull_out();
    }

    // Identifiers are derived from the name unless given, so this new key carries the same ones as
    // the first and stands for a renewed certificate.
    with_seal(plug_in_new_key("李四", {"--type", "sm2"}));
    ui.logins.clear();
    EXPECT_FALSE(engine.CheckStoredOwner()) << "the certificate alone, without its PIN, is no proof";
    ui.logins = {{"李四", support::kKeyPin}};
    EXPECT_TRUE(engine.CheckStoredOwner());
    EXPECT_EQ(seal_as("李四"), 1);
    EXPECT_THAT(ui.boxes, IsEmpty());
}

TEST_F(Ownership, IdentifiersMayLieBelowThePrivateArc) {
    // The setting moves the arc under which identifiers are looked up; the two extensions below
    // are its branches .2.1.1.1 for the owner and .2.1.1.23 for the entity.
    support::write_file(platform::config_folder() / "ESeal.ini", "[Owner]\nownerOidArc=2.999.7");
    plug_in_new_key("Wang", {"--type", "sm2", "--owner", "U1", "--entity", "E1"});
    // Stores a signature text in which only the certificate matters, made on the spot with the
    // given extensions. It is self-signed and still names an owner, because the comparison uses
    // its identifiers.
    const auto sealed_by = [&](const Texts& extensions) {
        Texts command = {"openssl", "req",      "-x509",    "-newkey", "ed25519", "-nodes",
                         "-subj",   "/CN=Wang", "-outform", "DER",     "-keyout", support::home() / "unused"};
        for (const std::string& extension : extensions)
            command.insert(command.end(), {"-addext", extension});
        engine.set_signature_text(SignatureText{"s", "k", base64_encode(support::run(command).output)}.joined());
        ui.logins = {{"Wang", support::kKeyPin}};
        // Kept in a variable because the order in which arguments are evaluated is not fixed: this
        // check logs in, and CheckOwner needs a login.
        const bool with_login = engine.CheckStoredOwner();
        return std::pair(with_login, engine.CheckOwner() == 0);
    };
    const std::string owner = "2.999.7.2.1.1.1=ASN1:UTF8String:U1";
    const std::string entity = "2.999.7.2.1.1.23=ASN1:UTF8String:E1";
    EXPECT_EQ(sealed_by({owner, entity}), std::pair(true, true));
    // Only the check with a login looks past a standard identifier that is empty.
    EXPECT_EQ(sealed_by({owner, entity, "2.16.840.1.113732.2=DER:0C00"}), std::pair(true, false));
}

TEST_F(Ownership, AKeyWithTheOwnersNamesFromAnotherAuthorityOwnsNothing) {
    const auto own = with_seal(plug_in_key());
    ASSERT_EQ(seal_as("张三"), 1);
    own.pull_out();
    // Identifiers are derived from the name, so the forger's authority writes the owner's three names.
    const platform::Path forger = support::new_authority("forger");
    const support::Finished made =
        support::run({support::sim_folder() / "provision", "key", forger,
                      platform::data_home() / "vemo_keys" / "forged", "--name", "张三", "--pin", support::kKeyPin});
    ASSERT_EQ(made.status, 0) << made.errors;

    // Name, identifiers and PIN all fit, so Login succeeds, and only the issuer of the user's
    // certificate makes both checks fail. They do so without a box, and ShowUntoldFailure gives
    // the reason afterwards.
    ui.logins = {{"张三", support::kKeyPin}};
    ASSERT_EQ(engine.Login(), 0);
    EXPECT_EQ(engine.CheckOwner(), -1);
    EXPECT_FALSE(engine.CheckStoredOwner());
    EXPECT_THAT(ui.take_texts(), IsEmpty());
    engine.ShowUntoldFailure();
    EXPECT_THAT(ui.take_texts(), ElementsAre("当前用户的证书不是由受信任的机构颁发的！"));
}

// Sealing works without an owner identifier, but a missing one must never match another missing
// one. A stored text that cannot be read is treated the same way, unlike an engine that holds no
// seal at all.
TEST_F(Ownership, NobodyOwnsASealWithoutIdentifiers) {
    with_seal(plug_in_new_key("王五", {"--type", "sm2", "--owner", ""}));
    ASSERT_EQ(seal_as("王五"), 1);
    for (const std::string& text : {std::string(engine.signature_text()), std::string("damaged")}) {
        engine.set_signature_text(text);
        EXPECT_EQ(engine.CheckOwner(), -1);
        EXPECT_FALSE(engine.CheckStoredOwner());
        EXPECT_THAT(ui.take_texts(), IsEmpty());
        engine.ShowUntoldFailure();
        EXPECT_EQ(ui.take_texts().size(), 1U);
    }
}

// A value under software\VEMO is seen only once software\VEMOSign exists, even if that key is
// empty; until then the answer is -1 for not set. A value in the first key wins, including 0,
// which is a setting and not an absence.
TEST(Switches, TheSecondKeyCountsOnlyBesideTheFirst) {
    ASSERT_TRUE(platform::key_tree::set(R"(software\VEMO)", {{"AutoProtectDocument", 1U}}));
    EXPECT_EQ(CSignUtil::GetRegDword("AutoProtectDocument"), -1);
    ASSERT_TRUE(platform::key_tree::set(R"(software\VEMOSign)"));
    EXPECT_EQ(CSignUtil::GetRegDword("AutoProtectDocument"), 1);
    ASSERT_TRUE(platform::key_tree::set(R"(software\VEMOSign)", {{"AutoProtectDocument", 0U}}));
    EXPECT_EQ(CSignUtil::GetRegDword("AutoProtectDocument"), 0);
}
