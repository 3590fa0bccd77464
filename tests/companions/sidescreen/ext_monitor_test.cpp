#include <gmock/gmock.h>

#include <QElapsedTimer>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "SideScreenWatch.h"
#include "common/app_config.h"
#include "common/app_folders.h"
#include "mirror_layout.h"
#include "support/application.h"
#include "support/display.h"
#include "support/files.h"
#include "support/home.h"
#include "support/message_recorder.h"
#include "ui/widget_port.h"

using testing::ElementsAre;

namespace {

TEST(MirrorLayout, SitsInTheCornerOfTheWorkArea) {
    using Size = MirrorLayout::Size;
    const struct {
        const char* name;
        Size size;
        QRect work_area;
        QRect window;
    } cases[] = {
        {"small, task bar below", Size::kSmall, {0, 0, 1920, 1040}, {1520, 831, 400, 209}},
        {"large, task bar below", Size::kLarge, {0, 0, 1920, 1040}, {855, 494, 1065, 546}},
        {"small, task bar at the side", Size::kSmall, {0, 0, 1880, 1080}, {1480, 871, 400, 209}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mirror_layout(c.size, c.work_area).window, c.window) << c.name;
    EXPECT_EQ(mirror_layout(Size::kLarge, {}).picture, QRect(26, 54, 1010, 454));
}

TEST(MirrorLibrary, LogsItsEndAsTheProgramEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Registered before the library starts, so that it runs after the library has ended.
            std::atexit([] {
                AppConfig config;
                config.load(get_module_folder() / "AppConfig.ini");
                config.read_values();
                std::fputs(support::read_log(get_log_folder(config.CachePath) / "ExtMonitor.log").c_str(), stderr);
            });
            const ExtMonitor monitor;
            std::exit(0);
        },
        testing::ExitedWithCode(0), "Start to log[.]{6}.*Finish to logging[.]{6}");
}

class Mirror : public testing::Test {
protected:
    QWidget* open_mirror(platform::WindowHandle notify) {
        EXPECT_EQ(m_monitor.show_dialog({0, 0, 640, 480}, notify), 0);
        return ui::widget_of(m_monitor.window());
    }

    support::Application m_application;
    ExtMonitor m_monitor;
};

TEST_F(Mirror, ClosesWhenTheReaderAsks) {
    support::MessageRecorder reader;
    QWidget* first = open_mirror(reader.handle());
    ASSERT_TRUE(first);
    const platform::WindowHandle first_handle = m_monitor.window();
    QWidget* second = open_mirror(reader.handle());
    EXPECT_NE(m_monitor.window(), first_handle) << "a second mirror; the first stays";
    EXPECT_TRUE(first->isVisible() && second->isVisible());

    platform::post_message(first_handle, {WM_FRAME_CLOSEMONITOR, 0, 0});
    EXPECT_TRUE(support::Application::run_until([&] { return !platform::is_window(first_handle); }));
    EXPECT_TRUE(platform::is_window(m_monitor.window()));
}

TEST_F(Mirror, WithoutItsReaderItStaysUntilSwitchedBack) {
    std::optional<support::MessageRecorder> reader(std::in_place);
    QWidget* mirror = open_mirror(reader->handle());
    const platform::WindowHandle handle = m_monitor.window();
    reader.reset();
    platform::post_message(handle, {WM_FRAME_CLOSEMONITOR, 0, 0});
    QApplication::processEvents();
    EXPECT_TRUE(platform::is_window(handle)) << "nobody to tell: the message does nothing";

    const auto buttons = mirror->findChildren<QToolButton*>();
    ASSERT_EQ(buttons.size(), 2);
    const QSize small = mirror->size();
    buttons[1]->click();
    EXPECT_EQ(mirror->size(), QSize(1065, 546)) << small.width();
    buttons[0]->click();
    EXPECT_TRUE(support::Application::run_until([&] { return !platform::is_window(handle); }));
}

TEST_F(Mirror, SwitchingBackTellsTheReader) {
    support::MessageRecorder reader;
    QWidget* mirror = open_mirror(reader.handle());
    mirror->findChildren<QToolButton*>().front()->click();
    EXPECT_THAT(reader.wait_for(1), ElementsAre(platform::Message{WM_FRAME_SWITCHBACK, 0, 0}));
}

}  // namespace

namespace {

class Filled final : public QWidget {
public:
    explicit Filled(QColor colour) : m_colour(colour) {}

private:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_colour); }
    QColor m_colour;
};

/// Whether the middle of the mirror's picture shows this colour.
bool shows(QWidget* mirror, QColor colour) {
    const QPoint at = mirror->mapToGlobal(QPoint(9 + 379 / 2, 20 + 173 / 2));
    const QColor seen(QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixel(at));
    return std::abs(seen.red() - colour.red()) < 50 && std::abs(seen.green() - colour.green()) < 50 &&
           std::abs(seen.blue() - colour.blue()) < 50;
}

TEST(MirrorOnAScreen, ShowsWhatIsOnTheSigningScreen) {
    const support::Display display;
    const support::Application application;
    Filled signing_screen(Qt::red);
    signing_screen.setWindowFlags(Qt::FramelessWindowHint);
    signing_screen.setGeometry(0, 0, 400, 300);
    signing_screen.show();
    ExtMonitor monitor;
    ASSERT_EQ(monitor.show_dialog({0, 0, 400, 300}, platform::WindowHandle::kNone), 0);
    QWidget* mirror = ui::widget_of(monitor.window());
    EXPECT_TRUE(support::Application::run_until([&] { return shows(mirror, Qt::red); }));
    EXPECT_TRUE(mirror->geometry().bottom() < QGuiApplication::primaryScreen()->geometry().height()) << "on the screen";
}

TEST(MirrorOnAScreen, FollowsAnAreaThatMoves) {
    const support::Display display;
    const support::Application application;
    Filled red(Qt::red);
    Filled blue(Qt::blue);
    for (auto [window, x] : {std::pair{&red, 0}, {&blue, 400}}) {
        window->setWindowFlags(Qt::FramelessWindowHint);
        window->setGeometry(x, 0, 400, 300);
        window->show();
    }
    MirrorRect area{0, 0, 400, 300};
    int asked = 0;
    ExtMonitor monitor;
    ASSERT_EQ(monitor.show_dialog(
                  [&] {
                      ++asked;
                      return area;
                  },
                  platform::WindowHandle::kNone),
              0);
    QWidget* mirror = ui::widget_of(monitor.window());
    EXPECT_TRUE(support::Application::run_until([&] { return shows(mirror, Qt::red); }));
    area = {400, 0, 800, 300};
    const int before = asked;
    EXPECT_TRUE(support::Application::run_until([&] { return shows(mirror, Qt::blue); }));
    EXPECT_GT(asked, before) << "asked again at each copy";
    const platform::WindowHandle handle = monitor.window();
    mirror->close();
    EXPECT_TRUE(support::Application::run_until([&] { return !platform::is_window(handle); }));
}

}  // namespace
