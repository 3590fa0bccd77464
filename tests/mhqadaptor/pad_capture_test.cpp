#include <gmock/gmock.h>

#include <QTimer>
#include <QWidget>

#include "MHQAdaptor.h"
#include "common/pen_points.h"
#include "common/sign_input.h"
#include "sim/key_fixture.h"
#include "support/application.h"
#include "ui/widget_port.h"

using testing::ElementsAre;

namespace {

/// Plays the reader's frame, with a pad plugged in.
class PadCapture : public testing::Test {
protected:
    /// Runs the dialog, and `person` inside it once the pad takes writing.
    uint32_t capture(const std::function<void()>& person) {
        m_adaptor.set_parent_window(m_port.handle());
        m_adaptor.set_sign_device({.script_device = PAD_KAVE});
        QTimer::singleShot(0, &m_frame, [&] {
            ASSERT_TRUE(support::wait_until([&] { return m_pad.capturing(); }));
            m_pad.take_commands();
            person();
        });
        return m_adaptor.show_dialog();
    }

    support::Application m_application;
    sim::SigningPad m_pad;
    QWidget m_frame;
    std::vector<std::pair<uint64_t, int64_t>> m_told;
    ui::WidgetPort m_port{&m_frame, [this](const platform::Message& message) {
                              if (message.wParam != static_cast<uint64_t>(SignInput::kRegister))
                                  m_told.emplace_back(message.wParam, message.lParam);
                              return 0;
                          }};
    MHQAdaptor m_adaptor;
};

}  // namespace

TEST_F(PadCapture, WritingOnThePadIsTheSignatureAndItsButtonsEndTheCapture) {
    ASSERT_EQ(capture([&] {
                  m_pad.write({{100, 100, 500}, {3000, 2000, 500}, {3000, 2000, 0}});
                  m_pad.press("clear");
                  m_pad.write({{1000, 1000, 300}, {6143, 3071, 1023}, {9000, 1000, 1023}, {2000, 1500, 1024}});
                  m_pad.write({{2000, 1500, 0}});
                  m_pad.press("ok");
              }),
              0u);

    const MHQAdaptor::Capture& result = m_adaptor.capture();
    EXPECT_THAT(decode_pen_points(result.script_points_contents),
                ElementsAre(PenPoint{1000, 1000, 300}, PenPoint{6143, 3071, 1023}, PenPoint{2000, 1500, 0}))
        << "what was cleared, and samples off the surface, are not kept";
    EXPECT_THAT(result.device, testing::FieldsAre("PAD_KAVE", 100, 1023, 6144, 3072));
    EXPECT_FALSE(result.image.empty());
    // The pad's screen is cleared with it, and it is asked to go on taking writing; at the end it leaves signing mode
    // and its application is closed.
    EXPECT_THAT(m_pad.take_instructions(), ElementsAre("80CC0002", "80C60000", "80CC0000", "80280000"));
    EXPECT_THAT(m_told, ElementsAre(std::pair(4, 1)));
    EXPECT_FALSE(m_pad.capturing());
}

TEST_F(PadCapture, CancellingOnThePadLeavesSigningMode) {
    EXPECT_EQ(capture([&] { m_pad.press("cancel"); }), MHQAdaptor::kCancelled);
    EXPECT_THAT(m_pad.take_instructions(), ElementsAre("80CC0001", "80280000"));
    EXPECT_THAT(m_told, ElementsAre(std::pair(4, 2)));
}

TEST_F(PadCapture, PullingThePadOutEndsTheCapture) {
    EXPECT_EQ(capture([&] {
                  m_pad.write({{1000, 1000, 300}, {2000, 1000, 300}});
                  m_pad.unplug();
              }),
              MHQAdaptor::kNoDevice);
    EXPECT_THAT(m_told, ElementsAre(std::pair(4, 2)));

    m_pad.plug_in();
    EXPECT_EQ(capture([&] { m_pad.press("cancel"); }), MHQAdaptor::kCancelled) << "and the next one works";
}

TEST_F(PadCapture, APadThatCannotBeOpenedIsNoDevice) {
    m_pad.unplug();
    m_adaptor.set_parent_window(m_port.handle());
    m_adaptor.set_sign_device({.script_device = PAD_KAVE});
    EXPECT_EQ(m_adaptor.show_dialog(), MHQAdaptor::kNoDevice);
}
