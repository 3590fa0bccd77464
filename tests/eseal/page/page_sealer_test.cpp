#include <gmock/gmock.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QImage>

#include "common/base64.h"
#include "eseal/page_sealer.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "support/files.h"
#include "support/home.h"
#include "support/scripted_seal_ui.h"
#include "support/seals.h"
#include "ui/image.h"

using namespace eseal;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

using Tag = FormElement::Tag;

constexpr char kZhang[] = "张三";
constexpr char kLi[] = "李四";
constexpr char kStoredForm[] = "1:f;2:;3:10,20;4:";
constexpr char kSignedForm[] = "1:f;2:a;1;text[``]t;2;textarea[``];3:10,20;4:";

/// Text a, password p and text area t, with the seal's element at (10, 20).
PageSnapshot form_page(const std::string& a = "1", const std::string& p = "", const std::string& t = "2") {
    PageSnapshot page;
    page.ready = true;
    page.style = {10, 20, 0, 0, true};
    page.forms.push_back(
        {"f",
         "",
         {{Tag::kInput, "a", a, "text"}, {Tag::kInput, "p", p, "password"}, {Tag::kTextArea, "t", t, "textarea"}}});
    return page;
}

std::string gbk(std::string_view text) {
    return platform::to_gbk(text);
}

/// A seal on a page, and the person in front of it.
struct PageSealing : testing::Test {
    struct Seal {
        explicit Seal(SealUi& ui) : sealer(ui, [this](PageEvent event) { events.push_back(event); }) {}
        std::vector<PageEvent> events;
        PageSealer sealer;
    };

    Seal& add_seal(const PageSnapshot& page = form_page()) {
        Seal& seal = *seals.emplace_back(std::make_unique<Seal>(ui));
        seal.sealer.SetPage(page);
        return seal;
    }
    PageSealer& first() { return seals.front()->sealer; }

    /// The person logs in as `user` and gives the PIN when the key asks for it.
    void answer_as(const std::string& user, int times = 1) {
        for (int i = 0; i < times; ++i)
            ui.logins.push_back({user, support::kKeyPin});
    }

    /// Another control's form seal over these values.
    std::string form_seal_of(const PageSnapshot& page) {
        Seal& other = add_seal(page);
        answer_as(kZhang);
        EXPECT_TRUE(other.sealer.SignFormFields("f", "", true));
        return other.sealer.GetSignature();
    }

    support::UsbKey key = support::with_seal(support::plug_in_key());
    support::ScriptedSealUi ui;
    std::vector<std::unique_ptr<Seal>> seals;
};

}  // namespace

TEST_F(PageSealing, AFormSealSignsTheValuesAndStoresOnlyTheFormAndPlace) {
    add_seal();
    answer_as(kZhang);
    ASSERT_TRUE(first().SignFormFields("f", "", true));
    EXPECT_THAT(ui.take_texts(), IsEmpty()) << "silent";
    EXPECT_EQ(first().IsSigned(), 1);

    const std::string signature = first().GetSignature();
    ASSERT_TRUE(stored_block(signature));
    EXPECT_EQ(stored_block(signature)->text, kStoredForm);
    // Another engine, which knows nothing of this control, finds the signature over exactly the page's values.
    CSignUtil checker(ui);
    EXPECT_TRUE(checker.VerifyData(kSignedForm, signature, true));
    EXPECT_FALSE(checker.VerifyData("1:f;2:a;2;text[``]t;2;textarea[``];3:10,20;4:", signature, true));
}

TEST_F(PageSealing, AReloadedFormSealFollowsTheFieldsItCovers) {
    const std::string signature = form_seal_of(form_page());
    Seal& reloaded = add_seal(form_page());
    reloaded.sealer.Load(true, true, signature);

    PageSnapshot loading = form_page();
    loading.ready = false;
    reloaded.sealer.SetPage(loading);
    reloaded.sealer.OnDraw();
    EXPECT_EQ(reloaded.sealer.IsSigned(), 0) << "verified before the document could be read";

    reloaded.sealer.SetPage(form_page());
    reloaded.sealer.OnDraw();
    EXPECT_EQ(reloaded.sealer.IsSigned(), 1);

    const struct {
        const char* edit;
        PageSnapshot page;
        int state;
    } edits[] = {
        {"password typed", form_page("1", "secret"), 1},
        {"a changed", form_page("3"), -1},
        {"a back", form_page("1"), 1},
        {"text area changed", form_page("1", "", "2\n"), -1},
    };
    for (const auto& e : edits) {
        reloaded.sealer.SetPage(e.page);
        reloaded.sealer.OnVerifyTimer();
        EXPECT_EQ(reloaded.sealer.IsSigned(), e.state) << e.edit;
    }
}

TEST_F(PageSealing, ARefusedFieldListSealsNothingEvenInSilence) {
    add_seal();
    answer_as(kZhang);
    ASSERT_TRUE(first().SignFormFields("f", "a", true));
    const std::string signature = first().GetSignature();
    const int logins = ui.login_dialogs;

    EXPECT_FALSE(first().SignFormFields("f", "b,c", true));
    EXPECT_EQ(first().GetSignature(), signature);
    EXPECT_EQ(ui.login_dialogs, logins);
    EXPECT_EQ(first().field_list(), "a");

    EXPECT_FALSE(first().SignFormFields("g", "", false));
    EXPECT_THAT(ui.take_texts(), ElementsAre("form名称不存在或form中的元素不存在!"));
    PageSnapshot empty = form_page("");
    empty.forms[0].elements.pop_back();
    first().SetPage(empty);
    EXPECT_FALSE(first().SignFormFields("f", "p", false));
    EXPECT_THAT(ui.take_texts(), ElementsAre("不能对空数据进行签名!"));
}

TEST_F(PageSealing, AnotherSignatureIsNotValidUntilItHasBeenVerified) {
    add_seal();
    answer_as(kZhang);
    ASSERT_TRUE(first().SignFormFields("f", "", true));
    const std::string other = form_seal_of(form_page("5"));

    EXPECT_FALSE(first().SetSignature(other));
    EXPECT_EQ(first().IsSigned(), -1);
    first().OnDraw();
    EXPECT_EQ(first().IsSigned(), -1) << "the page still says a=1";
    first().SetPage(form_page("5"));
    first().OnVerifyTimer();
    EXPECT_EQ(first().IsSigned(), 1);
    EXPECT_TRUE(first().SetSignature(other)) << "the same signature again";

    EXPECT_FALSE(first().SetSignature("damaged"));
    EXPECT_EQ(first().IsSigned(), -1);
    EXPECT_FALSE(first().SetSignature(""));
}

TEST_F(PageSealing, AStoredSealThatCarriesValuesFailsWithoutReadingThePage) {
    // Signed over an empty form text, which this control never signs, and storing values of its own.
    CSignUtil forger(ui);
    answer_as(kZhang);
    ASSERT_EQ(forger.Login(), 0);
    ASSERT_EQ(forger.Sign("1:f;2:;3:10,20;4:", "1:f;2:a;1;text[``];3:10,20;4:"), 1);

    add_seal();
    first().PutSignature(forger.signature_text());
    first().OnDraw();
    EXPECT_EQ(first().IsSigned(), -1);
    EXPECT_EQ(first().VerifyFormFields(), 0);
}

TEST_F(PageSealing, ATextSealVerifiesItsTextOnly) {
    add_seal();
    answer_as(kZhang);
    const std::string signature = first().Sign(gbk("合同100元"));
    ASSERT_FALSE(signature.empty());
    EXPECT_EQ(first().GetSignature(), signature);
    EXPECT_EQ(first().VerifyFormFields(), 0) << "a text seal belongs to no form";

    EXPECT_EQ(first().Verify(gbk("合同100元"), signature), 1);
    EXPECT_EQ(first().IsSigned(), 1);
    EXPECT_EQ(first().Verify(gbk("合同900元"), signature), 0);
    EXPECT_EQ(first().IsSigned(), -1);
    EXPECT_EQ(first().Verify("", signature), 0);
    EXPECT_EQ(first().IsSigned(), -1) << "an empty text changes nothing";

    EXPECT_EQ(first().Sign(""), "");
    EXPECT_THAT(ui.take_texts(), ElementsAre("不能对空数据签章!"));
}

TEST_F(PageSealing, TheOwnerRemovesWithoutABoxAndTheEventComesOnce) {
    add_seal();
    answer_as(kZhang, 2);
    ASSERT_FALSE(first().Sign("text").empty());
    ui.take_texts();

    EXPECT_TRUE(first().RemoveESign(false));
    EXPECT_THAT(seals.front()->events, ElementsAre(PageEvent::kOnSignRemoved));
    EXPECT_THAT(ui.take_texts(), IsEmpty());
    EXPECT_EQ(first().IsSigned(), 0);
    EXPECT_EQ(first().GetSignature(), "");
}

TEST_F(PageSealing, ALoadedSealBelongsToItsOwnerAlone) {
    const support::UsbKey li = support::with_seal(support::plug_in_key(support::KeyType::kSm2));
    const std::string signature = form_seal_of(form_page());

    // Before the page was verified, and so before the seal was shown, someone else tries to remove or re-seal it.
    Seal& loaded = add_seal();
    loaded.sealer.Load(true, true, signature);
    answer_as(kLi, 2);
    EXPECT_FALSE(loaded.sealer.RemoveESign(false));
    EXPECT_FALSE(loaded.sealer.SignFormFields("f", "", true));
    EXPECT_EQ(loaded.sealer.GetSignature(), signature);
    EXPECT_THAT(loaded.events, IsEmpty());
    EXPECT_EQ(loaded.sealer.Sign("other"), "");
}

TEST_F(PageSealing, ASecondValidSealShowsItsOwnPicture) {
    const support::UsbKey li = support::with_seal(support::plug_in_key(support::KeyType::kSm2));
    Seal& zhang = add_seal();
    answer_as(kZhang);
    const std::string first_text = zhang.sealer.Sign("x");
    Seal& other = add_seal();
    answer_as(kLi);
    const std::string second_text = other.sealer.Sign("y");
    ASSERT_FALSE(first_text.empty());
    ASSERT_FALSE(second_text.empty());

    Seal& checker = add_seal();
    EXPECT_EQ(checker.sealer.Verify("x", first_text), 1);
    EXPECT_EQ(checker.sealer.Verify("y", second_text), 1);
    EXPECT_EQ(checker.sealer.picture().picture_file(), stored_block(second_text)->picture);
}

TEST_F(PageSealing, TheDisplayKeepsThePicturesProportions) {
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::white);
    picture.setPixel(0, 0, qRgb(255, 0, 0));
    const platform::Path file = support::home() / "wide.png";
    support::write_file(file, as_text(ui::encode_image(picture, ui::ImageFormat::kPng)));
    support::with_seal(key, {"--picture", file});

    add_seal();
    answer_as(kZhang);
    ASSERT_FALSE(first().Sign("x").empty());
    const struct {
        int16_t left, top, width, height;
        ElementStyle style;
    } cases[] = {
        {10, 20, 100, 999, {10, 20, 100, 50, true}},
        {10, 20, 0, 50, {10, 20, 100, 50, true}},
        {10, 20, 0, 0, {10, 20, 200, 100, true}},
        {10, 20, 300, 0, {10, 20, 300, 150, true}},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(first().SetDisplayRect(c.left, c.top, c.width, c.height));
        EXPECT_EQ(first().style(), c.style) << c.width << " x " << c.height;
    }
    EXPECT_EQ(first().picture().pixel(150, 50), 0xFFFFFFu);
}

TEST_F(PageSealing, VisibilityDraggingAndAnchorsMoveTheElement) {
    PageSnapshot page = form_page();
    page.style = {};
    page.rects["box"] = {100, 50, 30, 30};
    PageSealer& sealer = add_seal(page).sealer;
    const PixelSize size = sealer.picture().size();

    sealer.SetVisible(true);
    EXPECT_EQ(sealer.style(), (ElementStyle{1, 1, size.width, size.height, false})) << "(0, 0) becomes (1, 1)";
    sealer.SetVisible(false);
    EXPECT_EQ(sealer.style(), (ElementStyle{1, 1, 0, 0, false}));
    sealer.SetVisible(true);

    EXPECT_FALSE(sealer.DragBy(-1, 5)) << "to a left of 0";
    EXPECT_TRUE(sealer.DragBy(4, 5));
    EXPECT_EQ(sealer.GetXPos(), 5);
    EXPECT_EQ(sealer.GetYPos(), 6);

    EXPECT_FALSE(sealer.SetOffsetPos("missing", 1, 1));
    EXPECT_EQ(sealer.anchor(), "");
    EXPECT_TRUE(sealer.SetOffsetPos("box", 3, 4));
    EXPECT_EQ(sealer.anchor(), "box");
    EXPECT_EQ(sealer.GetXPos(), 5 + 103);
    EXPECT_EQ(sealer.GetYPos(), 6 + 54);

    // The element it follows moves, and so does the seal, once the page says so.
    page.style = sealer.style();
    page.rects["box"] = {200, 60, 30, 30};
    sealer.SetPage(page);
    EXPECT_EQ(sealer.GetXPos(), 203);
    EXPECT_EQ(sealer.GetYPos(), 64);
    // Once the page has no single element of that name, it stands at (0, 0), and the seal at its offsets.
    page.style = sealer.style();
    page.rects.erase("box");
    sealer.SetPage(page);
    EXPECT_EQ(sealer.GetXPos(), 3);
    EXPECT_EQ(sealer.GetYPos(), 4);

    answer_as(kZhang);
    ASSERT_FALSE(sealer.Sign("x").empty());
    EXPECT_FALSE(sealer.DragBy(4, 5)) << "a sealed seal stays";
}

TEST_F(PageSealing, TheSamplesMenuOffersSealingAndLittleElse) {
    add_seal();
    ui.choices = {"关于..."};
    first().OnContextMenu();
    std::vector<std::pair<std::string, bool>> items;
    for (const MenuItem& item : ui.last_menu)
        items.emplace_back(item.text, item.enabled);
    EXPECT_THAT(items, ElementsAre(std::pair("执行签章...", true), std::pair("验证签章...", false), std::pair("", true),
                                   std::pair("证书信息...", false), std::pair("签章时间...", false),
                                   std::pair("", true), std::pair("关于...", true)));
    EXPECT_EQ(ui.about, PageSealer::kProduct);

    // Sealing from the menu of a control without a form leaves it to the page.
    ui.choices = {"执行签章..."};
    first().OnContextMenu();
    EXPECT_THAT(seals.front()->events, ElementsAre(PageEvent::kOnSign));
}

TEST_F(PageSealing, TextsFilesAndTheKey) {
    EXPECT_EQ(PageSealer::GetESealFromSignature("a[`~]b[`~]c[`~]d"), "c");
    EXPECT_EQ(PageSealer::GetESealFromSignature("a[`~]b[`~]c"), "");
    support::write_file(support::home() / "three", "abc");
    EXPECT_EQ(PageSealer::Base64Encode((support::home() / "three").native()), "YWJj");
    EXPECT_EQ(PageSealer::Base64Encode((support::home() / "none").native()), "");

    add_seal();
    EXPECT_TRUE(first().IsKeyReady());
    EXPECT_EQ(first().GetCerInfo(9999), "");
    EXPECT_EQ(first().GetCerInfo(zrq::kCertSubjectName), gbk(kZhang));
    EXPECT_GT(first().GetCerInfo(zrq::kCertPublicKey).size(), 64U) << "more than the old buffer held";
    EXPECT_FALSE(first().GetCerOID().empty());
    EXPECT_EQ(first().GetSignTime(), "") << "no seal yet";

    key.pull_out();
    EXPECT_FALSE(first().IsKeyReady());
    EXPECT_EQ(ui.login_dialogs, 0);
}

TEST_F(PageSealing, AManagedSealLogsTextSealsAndNotFormSeals) {
    support::SealServer server;
    server.set_state(42, 2);
    support::with_seal(key, {"--id", "42", "--service", server.url()});
    const auto logs = [&] {
        std::vector<std::string> found;
        for (const std::string& call : server.take_calls())
            if (call.starts_with("EsealLog"))
                found.push_back(call.substr(call.find("operate_describe=")));
        return found;
    };

    add_seal();
    first().SetSignLogMemo("网页合同");
    answer_as(kZhang);
    ASSERT_FALSE(first().Sign("x").empty());
    EXPECT_THAT(logs(), ElementsAre("operate_describe=网页合同"));

    Seal& form = add_seal();
    answer_as(kZhang);
    ASSERT_TRUE(form.sealer.SignFormFields("f", "", true));
    EXPECT_THAT(logs(), IsEmpty());
}

TEST(PageFiles, APageHasOnlyTheUsersDocumentsReadNeverTheSuitesKeysOrAnotherUsersFiles) {
    using support::home;
    const platform::Path keys = home() / "keys";
    support::write_file(platform::config_folder() / "ZRQAppCOM.ini", "[ZRQAppCOM]\nKeyFolders=" + keys.native() + "\n");
    const auto file = [](const platform::Path& path) {
        support::write_file(path, "abc");
        return path;
    };
    const platform::Path document = file(home() / "文档/合同.pdf");
    std::filesystem::create_symlink(document, home() / "link to the contract.pdf");
    const platform::Path host_key = file(platform::data_home() / "vemo/WebBridge/host-key.pem");
    std::filesystem::create_symlink(host_key, home() / "key.pdf");
    std::filesystem::create_hard_link(host_key, home() / "key in plain sight.pdf");
    const platform::Path open = home() / "open to all";
    std::filesystem::create_directory(open);
    chmod(open.c_str(), 0777);
    // A pipe that nobody writes (read, it would wait for ever), and a file larger than an answer may carry.
    const platform::Path pipe = home() / "文档/pipe.pdf";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const platform::Path large = home() / "文档/large.pdf";
    support::write_file(large, "abc");
    ASSERT_EQ(truncate(large.c_str(), off_t(10) << 30), 0);
    const struct {
        platform::Path path;
        const char* encoded;
    } cases[] = {
        {document, "YWJj"},
        {home() / "link to the contract.pdf", "YWJj"},
        {home() / "none", ""},
        {host_key, ""},
        {home() / "key.pdf", ""},
        {home() / "key in plain sight.pdf", ""},
        {file(keys / "k1/key.ini"), ""},
        {file(platform::data_home() / "vemo_keys/k1/key.ini"), ""},
        {file(platform::config_folder() / "trust_anchors.pem"), ""},
        {file(platform::temp_folder() / "MHQInterface1.pdf"), ""},
        {file(home() / ".bash_history"), ""},
        {file(home() / "project/.git/config"), ""},
        {file(open / "left here.pdf"), ""},
        {home() / "文档", ""},
        {"/etc/passwd", ""},
        {"/proc/self/environ", ""},
        {"/proc/self/root" + host_key.native(), ""},
        {home() / "文档" / ".." / host_key.lexically_relative(home()), ""},
        {home().native() + "//文档//合同.pdf", "YWJj"},
        {pipe, ""},
        {large, ""},
        {"/dev/zero", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageSealer::Base64Encode(c.path.native()), c.encoded) << c.path;
    if (geteuid() == 0) {
        const platform::Path theirs = file(home() / "theirs.pdf");
        ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
        EXPECT_EQ(PageSealer::Base64Encode(theirs.native()), "");
    }
}
