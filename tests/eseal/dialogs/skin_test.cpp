/*
 * Checks the control skin by its pixels: each test renders a control and compares single points
 * with the exact colours the skin draws. Attaching and detaching are tried on one control first,
 * then for the whole application. The points depend on the sizes set here, so a changed size or
 * metric moves them.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include "control_skin.h"
#include "support/application.h"

using namespace eseal;

namespace {

QRgb pixel(QWidget& control, int x, int y) {
    // grab() renders the widget into a pixmap, so a control can be checked without being shown.
    return control.grab().toImage().pixel(x, y);
}

}  // namespace

TEST(ControlSkin, DrawsTheStateOfAControlUntilItIsTakenOff) {
    const support::Application application;
    QPushButton button;
    button.resize(60, 24);
    EXPECT_TRUE(attach_skin(button));
    // A control takes the skin once, and a second attempt reports false.
    EXPECT_FALSE(attach_skin(button));
    EXPECT_EQ(pixel(button, 30, 1), qRgb(0, 60, 115));
    EXPECT_EQ(pixel(button, 30, 21), qRgb(226, 223, 214));
    button.setEnabled(false);
    EXPECT_EQ(pixel(button, 30, 12), qRgb(245, 244, 234));
    detach_skin(button);
    EXPECT_NE(pixel(button, 30, 12), qRgb(245, 244, 234));

    QCheckBox box;
    box.resize(40, 13);
    attach_skin(box);
    // The point lies on the tick mark, so it has the green only while the box is checked.
    EXPECT_NE(pixel(box, 5, 9), qRgb(33, 162, 33));
    box.setChecked(true);
    EXPECT_EQ(pixel(box, 5, 9), qRgb(33, 162, 33));

    QGroupBox group;
    // A group box is not a kind of control the skin draws, so it is refused.
    EXPECT_FALSE(attach_skin(group));
}

TEST(ControlSkin, CanCoverTheWholeApplication) {
    const support::Application application;
    constexpr QRgb kFrame = qRgb(123, 158, 189);
    // One field exists before the skin is switched on and one is made afterwards, and both have to
    // get it.
    QLineEdit earlier;
    skin_application(true);
    QLineEdit later;
    later.show();
    EXPECT_EQ(pixel(earlier, 0, 0), kFrame);
    EXPECT_EQ(pixel(later, 0, 0), kFrame);
    skin_application(false);
    EXPECT_NE(pixel(later, 0, 0), kFrame);
}
