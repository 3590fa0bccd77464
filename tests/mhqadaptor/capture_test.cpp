#include <gmock/gmock.h>

#include <QDialog>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <filesystem>

#include "MHQAdaptor.h"
#include "QuillorProgressBar.h"
#include "TbUsbChk.h"
#include "common/pen_points.h"
#include "common/sign_input.h"
#include "platform/key_tree.h"
#include "sim/pen_tablet.h"
#include "support/application.h"
#include "support/home.h"
#include "support/programs.h"
#include "ui/image.h"
#include "ui/widget_port.h"

using platform::Message;
using testing::ElementsAre;

namespace {

/// The tablet library asks the outside USB check, at the path that the key tree names: the simulated one, so that no
/// simulator enters the program folder.
void provide_usb_check() {
    ASSERT_TRUE(
        platform::key_tree::set(kUsbCheckKey, {{kUsbCheckValue, (support::sim_folder() / "libTbUsbChk.so").string()}}));
}

/// Plays the reader's frame.
class Capture : public testing::Test {
protected:
    /// Runs the dialog, and `person` inside it.
    uint32_t capture(DeviceKind kind, const std::function<void()>& person) {
        m_adaptor.set_parent_window(m_port.handle());
        m_adaptor.set_sign_device({.script_device = kind});
        QTimer::singleShot(0, &m_frame, person);
        return m_adaptor.show_dialog();
    }

    void mouse_stroke(const std::vector<QPointF>& path) const {
        QWidget* input = ui::widget_of(m_input);
        const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons held) {
            QMouseEvent event(type, at, input->mapToGlobal(at), Qt::LeftButton, held, {});
            QApplication::sendEvent(input, &event);
        };
        for (const QPointF& at : path)
            send(&at == path.data() ? QEvent::MouseButtonPress : QEvent::MouseMove, at, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, path.back(), Qt::NoButton);
    }

    void pen_point(QPoint at, uint64_t pressure) const {
        const QPoint on_screen = ui::widget_of(m_input)->mapToGlobal(at);
        platform::send_message(m_input,
                               {WM_SIGNINPUT, pressure << 16 | 3, pack_position(on_screen.x(), on_screen.y())});
    }

    void press(SignButton button) const {
        platform::send_message(m_input, {WM_SIGNINPUT_BUTTON, 0, static_cast<int64_t>(button)});
    }

    int64_t on_message(const Message& message) {
        if (message.wParam == 1)
            m_input = static_cast<platform::WindowHandle>(message.lParam);
        else
            m_told.emplace_back(message.wParam, message.lParam);
        if (message.wParam == 5)
            platform::send_message(m_input, {WM_SIGNINPUT, 5, reinterpret_cast<int64_t>(R"({"maxpress":"2047"})")});
        return 0;
    }

    support::Application m_application;
    QWidget m_frame;
    ui::WidgetPort m_port{&m_frame, [this](const Message& message) { return on_message(message); }};
    platform::WindowHandle m_input{};
    std::vector<std::pair<uint64_t, int64_t>> m_told;
    MHQAdaptor m_adaptor;
};

}  // namespace

TEST_F(Capture, GivesATrimmedTransparentPictureAndThePointsThatWereDrawn) {
    m_adaptor.set_pen_attribute("FF0000", 6);
    ASSERT_EQ(capture(SCREEN_STANDARD_TOUCH,
                      [&] {
                          mouse_stroke({{5, 5}, {600, 300}});
                          press(SignButton::kClear);
                          mouse_stroke({{100, 100}, {200, 150}, {300, 200}});
                          press(SignButton::kOk);
                      }),
              0u);

    const MHQAdaptor::Capture& result = m_adaptor.capture();
    const QImage picture = ui::decode_image(result.image);
    EXPECT_EQ(picture.size(), QSize(209, 109));
    EXPECT_EQ(picture.pixel(104, 54), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(picture.pixel(200, 10)), 0);
    EXPECT_THAT(decode_pen_points(result.script_points_contents),
                ElementsAre(PenPoint{400, 400, 1024}, PenPoint{800, 600, 1024}, PenPoint{1200, 800, 1024},
                            PenPoint{1200, 800, 0}));
    EXPECT_THAT(m_told, ElementsAre(std::pair(2, 0), std::pair(5, 0), std::pair(4, 1)));
}

TEST_F(Capture, OnASigningScreenOnlyTheFramesPointsWriteAndPressureShows) {
    ASSERT_EQ(capture(SCREEN_MORGAN10,
                      [&] {
                          mouse_stroke({{0, 0}, {600, 300}});
                          for (int x = 100; x <= 300; x += 2)
                              pen_point({x, 100}, x < 200 ? 100 : 2000);
                          press(SignButton::kOk);
                      }),
              0u);

    const QImage picture = ui::decode_image(m_adaptor.capture().image);
    const auto thickness = [&](int x) {
        int inked = 0;
        for (int y = 0; y < picture.height(); ++y)
            inked += qAlpha(picture.pixel(x, y)) > 0;
        return inked;
    };
    EXPECT_GT(thickness(170), thickness(50));
    EXPECT_EQ(m_adaptor.capture().point_count, 101);
    EXPECT_EQ(m_adaptor.capture().device.max_pressure, 2047);
}

TEST_F(Capture, NothingOrADotIsNotAccepted) {
    EXPECT_EQ(capture(TAB,
                      [&] {
                          press(SignButton::kOk);
                          mouse_stroke({{50, 50}});
                          press(SignButton::kOk);
                          press(SignButton::kCancel);
                      }),
              MHQAdaptor::kCancelled);
    EXPECT_EQ(m_told.back(), (std::pair<uint64_t, int64_t>(4, 2)));
    EXPECT_EQ(capture(DEVICE_NULL, [] {}), MHQAdaptor::kNoDevice);
}

TEST_F(Capture, APenTabletWritesAndAcceptsWithItsOwnKey) {
    provide_usb_check();
    sim::PenTablet tablet;
    ASSERT_EQ(capture(PAD_PENTAB,
                      [&] {
                          // Fewer than the tablet library keeps while the dialog is busy.
                          for (uint16_t x = 1000; x <= 3000; x += 100)
                              tablet.touch(x, 3000 + x, 600);
                          tablet.touch(3000, 6000, 0);
                          tablet.press(0xFF);
                      }),
              0u);

    const MHQAdaptor::Capture& result = m_adaptor.capture();
    EXPECT_EQ(result.point_count, 22);
    EXPECT_EQ(result.device.name, "PAD_PENTAB");
    EXPECT_EQ(result.device.max_pressure, 1024);
    EXPECT_EQ(result.device.width, 6144);
    EXPECT_FALSE(result.image.empty());
    const auto commands = tablet.commands();
    ASSERT_GE(commands.size(), 4U);
    EXPECT_EQ(commands[2], (Bytes{5, 0x33, 0x70})) << "cleared at the start";
    EXPECT_EQ(commands.back(), (Bytes{5, 0x22, 0x70})) << "stopped at the end";
}

TEST_F(Capture, PullingOutThePenTabletEndsTheCapture) {
    provide_usb_check();
    std::optional<sim::PenTablet> tablet(std::in_place);
    EXPECT_EQ(capture(PAD_PENTAB,
                      [&] {
                          tablet->touch(1000, 4000, 600);
                          tablet.reset();
                      }),
              MHQAdaptor::kNoDevice);
}

TEST(PenPoints, OtherToolsUnpackThemAndThinningKeepsTheStrokes) {
    const std::string text = encode_pen_points({{1, 0x0203, 1023}});
    EXPECT_EQ(to_hex(support::run({"sh", "-c", "base64 -d | zlib-flate -uncompress | base64 -d"}, text).output),
              "01000302FF03");
    EXPECT_THAT(decode_pen_points(text.substr(4)), testing::IsEmpty());

    PenPoints dense;
    for (uint16_t i = 1; i <= 9000; ++i)
        dense.push_back({i, i, static_cast<uint16_t>(i % 1000)});
    const PenPoints kept = thinned(dense, 500);
    EXPECT_EQ(kept.size(), 500u);
    EXPECT_EQ(std::ranges::count(kept, 0, &PenPoint::pressure), 9);
}

TEST(ProgressWindow, OnlyMovesForwardAndSurvivesItsParent) {
    const support::Application application;
    auto parent = std::make_unique<QWidget>();
    const ui::WidgetPort port(parent.get());
    CQuillorProgressInterface progress;
    EXPECT_EQ(progress.SetProgressPos(5, nullptr), -1);
    EXPECT_EQ(progress.ShowProgressBar(nullptr, port.handle()), 0);
    EXPECT_EQ(progress.ShowProgressBar(nullptr, port.handle()), -1);
    const std::pair<int, int> steps[] = {{5, 0}, {5, 0}, {8, 0}, {7, -1}, {101, -1}, {100, 0}};
    for (const auto& [position, result] : steps)
        EXPECT_EQ(progress.SetProgressPos(position, nullptr), result) << position;

    parent.reset();
    EXPECT_EQ(progress.SetProgressPos(100, nullptr), -1);
    EXPECT_EQ(progress.DestoryProgressBar(), 0);
}

TEST(ProgressWindow, HidesWhileAQuestionWaitsAndShowsAgainWithTheNextStep) {
    const support::Application application;
    QWidget parent;
    const ui::WidgetPort port(&parent);
    CQuillorProgressInterface progress;
    ASSERT_EQ(progress.ShowProgressBar(nullptr, port.handle()), 0);
    ASSERT_EQ(progress.SetProgressPos(10, nullptr), 0);
    const auto shown = [] {
        for (const QWidget* window : QApplication::topLevelWidgets()) {
            if (window->windowTitle() == "请稍候")
                return window->isVisible();
        }
        return false;
    };
    ASSERT_TRUE(shown());

    // The key's PIN is asked as any question is: in a modal dialog.
    QDialog question;
    bool shown_while_asking = true;
    QTimer::singleShot(0, &question, [&] {
        shown_while_asking = shown();
        question.reject();
    });
    question.exec();
    EXPECT_FALSE(shown_while_asking);
    EXPECT_FALSE(shown());

    ASSERT_EQ(progress.SetProgressPos(45, nullptr), 0);
    EXPECT_TRUE(shown());
}
