/*
 * Drives the options dialogs through their real widgets and then checks what ReadOptionsAdv gives
 * back. Each test queues its steps with when_open before it calls a dialog function, because that
 * call returns only once the dialog is closed. The settings live in the key tree, and stored()
 * turns them into one string, so a single comparison covers the result, the flags and the address.
 * Within a test the dialogs share those settings: a later one opens on what an earlier one stored,
 * so their order matters.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "StampCore.h"
#include "platform/folders.h"
#include "platform/key_tree.h"
#include "platform/text.h"
#include "support/files.h"
#include "support/seals.h"
#include "user.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

constexpr char kKey[] = R"(software\VEMO)";
constexpr char kOk[] = "确认(&O)";

/// The result, the seven flags with 9 for one that was left alone, and the address.
std::string stored() {
    std::array<int, 7> f{};
    f.fill(9);
    // A known word tells a buffer that was left alone from one that was emptied: a missing key
    // gives "0 9999999 untouched", while stored flags without an address end in a bare blank.
    char url[stamp_core::kUrlSize] = "untouched";
    std::string text = std::to_string(ReadOptionsAdv(&f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], url)) + ' ';
    for (const int flag : f)
        text += std::to_string(flag);
    return text + ' ' + url;
}

using Options = DialogTest;

}  // namespace

// The 9s show which flags a dialog owns. "1 1101999 " means result 1, the first four flags written
// as 1, 1, 0, 1, the other three left alone and an empty address. The advanced dialog writes all
// seven, and its signing variant leaves out the fourth.
TEST_F(Options, EachDialogStoresItsOwnDefaultsAndCancelNothing) {
    const std::pair<int (*)(), const char*> cases[] = {
        {DoOptions, "1 1101999 "},    {DoOptionsSign, "0 1109999 "},    {DoOptionsWS, "0 9991999 "},
        {DoOptionsAdv, "0 0101000 "}, {DoOptionsSignAdv, "0 0109000 "},
    };
    for (const auto& [dialog, expected] : cases) {
        // Without this, the flags of the previous dialog would still be there and appear where the
        // table expects a 9.
        platform::key_tree::remove_key(kKey);
        // Empty steps leave the dialog open, so the helper closes it, which counts as a cancel.
        when_open([] {});
        EXPECT_EQ(dialog(), stamp_core::kCancel);
        EXPECT_EQ(stored(), "0 9999999 untouched");
        when_open([&] { click(kOk); });
        EXPECT_EQ(dialog(), stamp_core::kOk);
        EXPECT_EQ(stored(), expected);
    }
}

// The second dialog loads and saves settings it does not show, and must write them back as it
// found them. Compared with the advanced defaults 0101000, the second, third, fifth and seventh
// flags differ at the end.
TEST_F(Options, ChoicesSurviveADialogThatHidesThem) {
    when_open([&] {
        for (const char* text : {"对文字内容签章", "对文字大小签章", "对文字颜色签章", "支持添加批注信息"})
            click(text);
        EXPECT_TRUE(button("对文字内容签章").isChecked());
        click(kOk);
    });
    // This has to run first, since it stores the choices that the next dialog keeps out of sight.
    DoOptionsSignAdv();
    when_open([&] {
        // button() searches hidden children too, so a button that exists but is not shown can be
        // checked here. click() would fail on it.
        EXPECT_FALSE(button("对文字大小签章").isVisible());
        click("支持光标所在单元格内容签章(不支持图片信息签章)");
        click(kOk);
    });
    DoOptionsAdv();
    EXPECT_EQ(stored(), "0 0011101 ");
}

TEST_F(Options, AnAddressIsStoredWithTheServicesPathAndShownWithoutIt) {
    when_open([&] {
        auto& address = find<QLineEdit>();
        // The field exists from the start but appears only after the custom address is chosen.
        EXPECT_FALSE(address.isVisible());
        click("自定义地址");
        EXPECT_EQ(address.text(), "http://");
        // The limit of 150 counts GBK bytes, not characters. One "a" and 75 two-byte characters
        // make 151 bytes, so the last character goes as a whole and 149 bytes stay.
        EXPECT_THAT(type(address, "a" + QString("章").repeated(75)),
                    ElementsAre("自定义地址超长，最大支持150个长度！"));
        EXPECT_EQ(address.text(), "a" + QString("章").repeated(74));
        type(address, "");
        EXPECT_THAT(click(kOk), ElementsAre("请输入签章服务地址!"));
        // The refused OK has already written the flags, with the fourth at 0 for a custom address.
        // The address itself is still empty, hence the result 0.
        EXPECT_EQ(stored(), "0 0100000 ");
        type(address, "http://章");
        click(kOk);
    });
    EXPECT_EQ(DoOptionsAdv(), stamp_core::kOk);
    // The address is stored in GBK, so the expected text has to be converted before the
    // comparison.
    EXPECT_EQ(stored(), platform::to_gbk("1 0100000 http://章/services/KptrWS?wsdl"));

    // The service dialog reads the same value and takes the path off again before showing it.
    when_open([&] { EXPECT_EQ(find<QLineEdit>().text(), "http://章"); });
    DoOptionsWS();
}

TEST_F(Options, TheAdvancedDialogCompletesAndCutsEveryAddress) {
    // An unusable address goes to the default endpoint.
    support::SealServer server;
    support::write_file(platform::config_folder() / "ESeal.ini", "[Service]\nDefaultEndpoint=" + server.url());
    // The service dialog keeps an address longer than the advanced one takes, which cuts it as it opens.
    const std::string stem = "http://" + std::string(150, 'a');
    // The stem has 157 characters and the path adds 21. The 178 characters can still be read back,
    // but the stem alone is over the advanced dialog's 150.
    ASSERT_TRUE(platform::key_tree::set(kKey, {{"bUseWSURLDefault", 0U}, {"sWSURL", stem + "/services/KptrWS?wsdl"}}));
    // The first window to come up is the warning, not the dialog. The box watcher leaves it alone
    // because it is itself the window under test, so the steps read it and close it by hand.
    when_open([&] {
        const auto* warning = window->findChild<QLabel*>("text");
        ASSERT_TRUE(warning) << "no warning as it opens";
        EXPECT_EQ(warning->text(), "自定义地址超长，最大支持150个长度！");
        window->close();
        // These steps wait for the window that is active once the warning is gone, which is the
        // dialog.
        when_open([&] {
            auto& address = find<QLineEdit>();
            EXPECT_EQ(address.text().toStdString(), stem.substr(0, 150));
            type(address, "");
            EXPECT_THAT(click("测试连接"), ElementsAre("连接签章服务器成功!"));
            EXPECT_EQ(address.text(), "http://");
        });
    });
    DoOptionsAdv();
}

// The longest address that can be stored and read back has 199 bytes. The dialog refuses the
// 200th, and the reader answers a longer stored value with result 0 and an empty address.
TEST_F(Options, OkNeverClosesOnWhatCannotBeReadBack) {
    when_open([&] {
        click("使用下面地址");
        type(find<QLineEdit>(), QString(200, 'a'));
        EXPECT_THAT(click(kOk), ElementsAre("签章服务地址超长!"));
        type(find<QLineEdit>(), QString(199, 'a'));
        EXPECT_THAT(click(kOk), IsEmpty());
    });
    DoOptions();
    EXPECT_EQ(stored(), "1 1100999 " + std::string(199, 'a'));
    // Writing to the key tree directly goes round the dialog's check, so the reader meets a value
    // that the dialog would have refused. The flags are still read.
    ASSERT_TRUE(platform::key_tree::set(kKey, {{"sWSURL", std::string(200, 'a')}}));
    EXPECT_EQ(stored(), "0 1100999 ");

    const platform::Path store = platform::config_folder() / "keys";
    // A folder in place of the store's file makes every write to it fail. The dialog then reports
    // the failure and stays open, and the helper's closing turns it into a cancel.
    ASSERT_TRUE(platform::remove_file(store) && platform::make_folders(store));
    when_open([&] { EXPECT_THAT(click(kOk), ElementsAre("保存签章配置失败!")); });
    EXPECT_EQ(DoOptionsSign(), stamp_core::kCancel);
}

TEST_F(Options, TheTestButtonTellsWhetherTheServiceAnswers) {
    support::SealServer server;
    when_open([&] {
        type(find<QLineEdit>(), QString::fromStdString(server.url()));
        EXPECT_THAT(click("测试(&S)"), ElementsAre("连接签章服务器成功!"));
        server.vanish();
        // A failed connection brings two boxes, one about the network and one with the outcome,
        // and their order is checked as well.
        EXPECT_THAT(click("测试(&S)"), ElementsAre("连接签章服务器失败，请检查网络连接状态！", "连接签章服务器失败!"));
    });
    DoOptions();
}

TEST_F(Options, APasswordHasFourToFortyBytesAndMustFitTheBuffer) {
    // The two passwords lie on either side of the size 8 handed to DoGetPass. Both pass the
    // dialog's own checks, but the nine-character one does not fit and comes back as an empty
    // string.
    for (const std::string typed : {"12345678", "123456789"}) {
        when_open([&] {
            const std::pair<QString, const char*> refused[] = {
                {"", "请输入密码!"}, {"123", "密码长度应大于4位!"}, {QString(41, 'x'), "密码超长!"}};
            for (const auto& [text, box] : refused) {
                type(find<QLineEdit>(), text);
                EXPECT_THAT(click(kOk), ElementsAre(box));
            }
            type(find<QLineEdit>(), QString::fromStdString(typed));
            click(kOk);
        });
        // One byte more than the size passed, so that eight characters still have an ending zero
        // behind them.
        char buffer[9] = "xxxxxxxx";
        DoGetPass(buffer, 8);
        EXPECT_EQ(buffer, typed.size() == 8 ? typed : "");
    }
}

TEST_F(Options, AMediumIsChosenByItsValue) {
    // The names are handed over in GBK. The second one is the character picked by its Unicode text
    // below, so the dialog has to decode it.
    const char names[2][stamp_core::kMediumNameSize] = {"one", "\xD5\xC2"};
    const int values[] = {11, 22};
    when_open([&] {
        find<QComboBox>().setCurrentText("章");
        click("确认");
    });
    EXPECT_EQ(DoKeyTypeSelect(names, values, 2), 22);
    when_open([&] { EXPECT_THAT(click("确认"), ElementsAre("请选择证书介质!")); });
    // With a count of 0 no medium is offered. OK is refused, and closing the dialog gives -1
    // instead of a value from the array.
    EXPECT_EQ(DoKeyTypeSelect(names, values, 0), -1);
}
