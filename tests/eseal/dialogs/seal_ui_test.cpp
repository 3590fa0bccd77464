/*
 * Checks the windows that QtSealUi puts up while a document is sealed: question box, login,
 * progress, display size, note and menu. Each test queues the user's steps with when_open, then
 * calls the blocking method and compares its return value with what the steps entered. Closing a
 * window without a choice has to give the negative answer, such as false or an empty optional. The
 * progress window is the exception: it does not block, so it can be looked at between the calls.
 */
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSpinBox>
#include <QTest>

#include "eseal/qt_seal_ui.h"
#include "user.h"

using namespace eseal;
using testing::ElementsAre;

namespace {

struct SealWindows : DialogTest {
    QtSealUi ui;
};

}  // namespace

TEST_F(SealWindows, ABoxShowsPlainTextAndFitsTheScreen) {
    when_open([&] {
        // The question holds "<b>", which must appear as typed and not turn the text bold.
        EXPECT_EQ(find<QLabel>("text").textFormat(), Qt::PlainText);
        // expandedTo takes the larger of both widths and heights, so the result equals the screen
        // only if the window is no larger in either direction. The 300 lines asked below would
        // otherwise run off the screen.
        EXPECT_TRUE(window->screen()->size().expandedTo(window->size()) == window->screen()->size());
        click("是(&Y)");
    });
    EXPECT_TRUE(ui.AskYesNo(QString("<b>签章验证成功!\r\n").repeated(300).toStdString()));
    // Closing the box without an answer counts as no.
    when_open([] {});
    EXPECT_FALSE(ui.AskYesNo("?"));
}

TEST_F(SealWindows, TheLoginGivesTheChosenContainerAndItsPin) {
    when_open([&] {
        // The last argument of select_user names the container to preselect, here the second one.
        EXPECT_EQ(find<QComboBox>().currentText(), "乙");
        EXPECT_EQ(find<QLineEdit>().echoMode(), QLineEdit::Password);
        // Typing goes to whichever widget has the focus, so this also proves that the PIN field is
        // ready for input when the login opens.
        type(*window->focusWidget(), "1234");
        click("确定");
    });
    const auto given = ui.select_user({{"甲", "a/1"}, {"乙", "b/2"}}, "b/2");
    ASSERT_TRUE(given);
    // Container and PIN are joined for one comparison: "b/2" followed by "1234".
    EXPECT_EQ(given->container + to_text(given->pin.view()), "b/21234");

    // Without a container OK only brings up a box and the login stays open, so it has to be left
    // by the exit button.
    when_open([&] {
        EXPECT_THAT(click("确定"), ElementsAre("请插入key"));
        click("退出");
    });
    EXPECT_FALSE(ui.select_user({}, ""));
}

// A question asked in the middle of a sealing stands alone: the progress window, which would wait empty behind it,
// is out of sight until the work goes on. Each window of the seal carries the seal's icon in its title bar.
TEST_F(SealWindows, AQuestionHidesTheProgressAndCarriesTheSealsIcon) {
    // Lists the visible top-level windows apart from the one under test. Between dialogs `window`
    // is null, so the progress window is counted then.
    const auto others_shown = [&] {
        std::vector<std::string> shown;
        for (const QWidget* other : QApplication::topLevelWidgets()) {
            if (other != window && other->isVisible())
                shown.push_back((other->windowTitle() + other->objectName()).toStdString());
        }
        return shown;
    };
    const auto expect_alone = [&] {
        EXPECT_THAT(others_shown(), testing::IsEmpty());
        EXPECT_FALSE(window->windowIcon().pixmap(32).isNull());
    };
    ui.show_progress(20, "正在读取印章图片...");
    ASSERT_THAT(others_shown(), testing::SizeIs(1));
    when_open([&] {
        expect_alone();
        click("退出");
    });
    EXPECT_FALSE(ui.select_user({{"甲", "a/1"}}, "a/1"));

    // The login hid the progress, so it has to be shown again before the second kind of question
    // can prove that it hides it too.
    ui.show_progress(50, "正在读取印章图片...");
    when_open([&] { expect_alone(); });
    EXPECT_FALSE(ui.AskYesNo("是否继续?"));
    ui.show_progress(60, "正在读取印章图片...");
    EXPECT_THAT(others_shown(), testing::SizeIs(1)) << "the work's next step shows the progress again";
    ui.close_progress();
}

// The picture is 120 by 80 at 100%, and editing one field recomputes the other two. A width of 60
// is 50%, so the height becomes 40.
TEST_F(SealWindows, TheThreeSizesFollowEachOther) {
    when_open([&] {
        auto& percent = find<QSpinBox>("percent");
        auto& width = find<QSpinBox>("width");
        auto& height = find<QSpinBox>("height");
        const auto shown = [&] { return std::vector{percent.value(), width.value(), height.value()}; };
        type(width, "60");
        EXPECT_THAT(shown(), ElementsAre(50, 60, 40));
        type(percent, "33");
        // Sizes are rounded down: 33% of 120 is 39.6 and gives 39, and 33% of 80 is 26.4 and gives
        // 26.
        EXPECT_THAT(shown(), ElementsAre(33, 39, 26));
        width.stepBy(-1000);
        // Stepping far below zero stops at the field's minimum.
        EXPECT_EQ(width.value(), 13);
        click("重置(&R)");
        EXPECT_THAT(shown(), ElementsAre(100, 120, 80));
        // These are the values just outside the range of 10 to 300. The field lets them be typed,
        // and only OK refuses them.
        for (const char* refused : {"9", "301"}) {
            type(percent, refused);
            EXPECT_THAT(click("确认(&O)"), ElementsAre("印章显示比例必须在10%-300%之间!"));
        }
        // 160 is twice the height of 80, so the dialog returns 200% and a width of 240.
        type(height, "160");
        click("确认(&O)");
    });
    EXPECT_EQ(ui.ask_display_size({150, 180, 120}, {120, 80}), (DisplaySize{200, 240, 160}));
}

TEST_F(SealWindows, ANoteIsShortAndHoldsNoMarkup) {
    when_open([&] {
        auto& text = find<QPlainTextEdit>();
        EXPECT_EQ(text.toPlainText(), "一\n二");
        // Each entry breaks one rule only: a single character beyond the longest text, one line
        // break beyond the ten allowed, and a forbidden slash.
        const std::pair<QString, const char*> refused[] = {{QString("章").repeated(2000) + "a", "批示信息超长!"},
                                                           {QString(11, '\n'), "批示信息行数过多!"},
                                                           {"a/b", "批示信息中包含无效字符，如\"< / >\" !"}};
        for (const auto& [note, box] : refused) {
            text.setPlainText(note);
            EXPECT_THAT(click("确认"), ElementsAre(box));
        }
        text.setPlainText(QString(10, '\n'));
        click("确认");
    });
    // The editor works with bare line feeds. A carriage return is dropped on the way in and put
    // back before each of the ten breaks on the way out.
    EXPECT_EQ(ui.ask_note("一\r\n二"), QString("\r\n").repeated(10).toStdString());
}

TEST_F(SealWindows, TheMenuSkipsItsTitleAndWhatIsDisabled) {
    const std::vector<MenuItem> items = {{1, "验证签章...", false}, {}, {2, "关于...", true, MenuIcon::kAbout}};
    when_open([&] {
        // One key press has to reach the second command, past the disabled first item and the
        // empty entry that stands for a separator.
        QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Return);
    });
    EXPECT_EQ(ui.choose_command(items), 2);
    when_open([] {});
    // Closing the menu gives an empty optional, which differs from every command number.
    EXPECT_EQ(ui.choose_command(items), std::nullopt);
}
