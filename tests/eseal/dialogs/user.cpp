/*
 * Plays the user at a modal dialog from inside the same thread. The dialog's call blocks the test,
 * so everything here runs from timers that the dialog's own event loop serves. when_open queues
 * the steps and sets `window` while they run. A second timer meanwhile closes the message boxes
 * that come up above that window and collects their texts, which click and type hand back.
 */
#include "user.h"

#include <QKeyEvent>
#include <QLabel>
#include <QTest>

#include <utility>

DialogTest::DialogTest() {
    m_box_watcher.callOnTimeout([this] {
        QWidget* box = QApplication::activeModalWidget();
        // Only a box above the window under test is closed. While no steps run `window` is null,
        // so a dialog that has just opened is left alone.
        if (const auto* text = box && window && box != window ? box->findChild<QLabel*>("text") : nullptr) {
            m_boxes.push_back(text->text().toStdString());
            box->close();
        }
    });
    // A box blocks the click that raised it, so it can only be closed by a timer that goes on
    // ticking in the box's event loop.
    m_box_watcher.start(1);
}

void DialogTest::when_open(std::function<void()> steps) {
    // The watcher serves as the context object, so queued steps are dropped once the fixture is
    // gone.
    QTimer::singleShot(0, &m_box_watcher, [this, steps = std::move(steps)] {
        // A menu is a popup and not a modal widget, so it has to be looked for separately.
        window =
            QApplication::activePopupWidget() ? QApplication::activePopupWidget() : QApplication::activeModalWidget();
        // No window is open yet, so the same steps are queued again until one is.
        if (!window)
            return when_open(steps);
        steps();
        if (window->isVisible())
            window->close();
        window = nullptr;
    });
}

QAbstractButton& DialogTest::button(const QString& text) const {
    for (QAbstractButton* each : window->findChildren<QAbstractButton*>()) {
        // The text must match in full, including the mnemonic, as in "确认(&O)".
        if (each->text() == text)
            return *each;
    }
    throw std::runtime_error("no button " + text.toStdString());
}

DialogTest::Texts DialogTest::click(const QString& text) {
    EXPECT_TRUE(button(text).isVisible()) << text.toStdString();
    button(text).click();
    // click() returns only after the boxes it raised are closed, so the list is complete here.
    // Emptying it keeps each report to its own action.
    return std::exchange(m_boxes, {});
}

DialogTest::Texts DialogTest::type(QWidget& field, const QString& text) {
    QTest::keyClick(&field, Qt::Key_A, Qt::ControlModifier);
    // The whole text arrives in one key event and replaces what Ctrl+A selected, so the field's
    // own limits apply to it as to real input. An empty text needs the Delete key to clear the
    // field.
    QKeyEvent keys(QEvent::KeyPress, text.isEmpty() ? Qt::Key_Delete : Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(&field, &keys);
    return std::exchange(m_boxes, {});
}
