#include <gmock/gmock.h>

#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "MHQAbout.h"
#include "MHQMsg.h"
#include "platform/text.h"
#include "support/application.h"
#include "ui/widget_port.h"

namespace {

using platform::WindowHandle;
using testing::ElementsAre;

using Visit = std::function<void(QWidget& box)>;

void on_next_box(const Visit& visit) {
    QTimer::singleShot(0, [visit] { visit(*QApplication::activeModalWidget()); });
}

template <typename Widget>
std::vector<std::string> texts_of(const QWidget& box) {
    std::vector<std::string> texts;
    for (const Widget* widget : box.findChildren<Widget*>())
        texts.push_back(widget->text().toStdString());
    return texts;
}

int show(MSG_LEVEL level, const Visit& visit, std::string_view text = "text") {
    on_next_box(visit);
    return MHQMsg().show_dialog(platform::to_gbk(text).c_str(), level, nullptr, 0, WindowHandle::kNone);
}

Visit pressing(Qt::Key key) {
    return [key](QWidget& box) { QTest::keyClick(&box, key); };
}

TEST(MessageBox, OnlyOkAndEnterAgree) {
    const support::Application application;
    const auto click_first_button = [](QWidget& box) { box.findChild<QPushButton*>()->click(); };
    EXPECT_EQ(show(MSG_INFO, click_first_button), 1);
    EXPECT_EQ(show(MSG_QUESTION, click_first_button), 2);
    EXPECT_EQ(show(MSG_QUESTION, pressing(Qt::Key_Return)), 1);
    EXPECT_EQ(show(MSG_ERROR, pressing(Qt::Key_Escape)), 2);
    EXPECT_EQ(show(MSG_INFO, [](QWidget& box) { box.close(); }), 2);
}

TEST(MessageBox, EachLevelHasItsIconAndTheTextIsNeverMarkup) {
    const support::Application application;
    const std::pair<int, const char*> icons[] = {{0, "success"}, {1, "information"}, {2, "question"}, {3, "warning"},
                                                 {4, "error"},   {5, "cross"},       {-1, "cross"}};
    for (const auto& icon : icons) {
        const auto inspect = [&](QWidget& box) {
            const auto labels = box.findChildren<QLabel*>();
            EXPECT_EQ(labels[0]->accessibleName(), icon.second);
            EXPECT_FALSE(labels[0]->pixmap().isNull());
            EXPECT_EQ(labels[1]->text(), "<b>张三</b>\n第二行");
            EXPECT_EQ(labels[1]->textFormat(), Qt::PlainText);
            EXPECT_EQ(texts_of<QPushButton>(box).size(), icon.first == 2 ? 2u : 1u);
            EXPECT_EQ(box.windowTitle(), "墨痕签");
            QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
            EXPECT_EQ(QGuiApplication::clipboard()->text(), "<b>张三</b>\n第二行");
            box.close();
        };
        show(static_cast<MSG_LEVEL>(icon.first), inspect, "<b>张三</b>\r\n第二行");
    }
}

TEST(MessageBox, ASignersNameCannotHideOrFakeTheLinesOfAReport) {
    const support::Application application;
    // Names come from certificates, and may hold the markers of the report's lines.
    const std::string text =
        "文档电子签名验证成功！\n签名人：某 Json:{} 签名时间：2000年\n签名时间：2024-05-06 09:10:11";
    show(
        MSG_SUCCESS,
        [&](QWidget& box) {
            EXPECT_EQ(texts_of<QLabel>(box).at(1), text);
            box.close();
        },
        text);
}

TEST(MessageBox, IsCentredOnItsParentOrOnTheScreen) {
    const support::Application application;
    QWidget parent;
    parent.setGeometry(20, 30, 400, 300);
    parent.show();
    const ui::WidgetPort port(&parent);
    for (const bool on_parent : {true, false}) {
        const QPoint wanted = (on_parent ? parent.geometry() : parent.screen()->geometry()).center();
        on_next_box([&](QWidget& box) {
            EXPECT_LE((box.geometry().center() - wanted).manhattanLength(), 8);
            box.close();
        });
        MHQMsg box;
        box.set_pop_center_parent_window(on_parent);
        box.show_dialog("text", MSG_INFO, nullptr, 0, port.handle());
    }
}

TEST(MessageBox, CannotOpenInAProgramWithoutWindows) {
    EXPECT_EQ(MHQMsg().show_dialog("text", MSG_INFO, nullptr, 0, WindowHandle::kNone), -1);
    EXPECT_EQ(MHQAboutWindow().show_dialog(WindowHandle::kNone), 1);
}

TEST(AboutBox, ShowsTheUpdateVersionAndTheDateUntilItIsClicked) {
    const support::Application application;
    MHQAboutWindow about;
    about.set_build_date("2024-05-06", 2);
    about.set_version("9.9", 3);
    about.set_update_version("1.2.3.4", 3);
    on_next_box([](QWidget& box) {
        EXPECT_THAT(texts_of<QLabel>(box), ElementsAre("墨痕签", "版本", "1.2", "构建日期", "2024-05-06"));
        QTest::mouseClick(box.findChild<QLabel*>(), Qt::LeftButton);
    });
    EXPECT_EQ(about.show_dialog(WindowHandle::kNone), 0);
    on_next_box(pressing(Qt::Key_Escape));
    EXPECT_EQ(about.show_dialog(WindowHandle::kNone), 1);
}

}  // namespace
