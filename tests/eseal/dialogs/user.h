#pragma once

#include <gmock/gmock.h>

#include <QAbstractButton>
#include <QTimer>

#include "support/application.h"

/// A person at a modal dialog, inside the test's own process.
struct DialogTest : testing::Test {
    using Texts = std::vector<std::string>;

    DialogTest();

    /// Runs `steps` in the next dialog or menu that opens, and cancels it if they leave it open.
    void when_open(std::function<void()> steps);

    /// By its text. Throws when the dialog has none such.
    QAbstractButton& button(const QString& text) const;
    /// Clicks, and gives the texts of the boxes that come up. Each is confirmed.
    Texts click(const QString& text);
    /// Replaces the text of a field as the keyboard would.
    Texts type(QWidget& field, const QString& text);

    template <typename Widget>
    Widget& find(const QString& name = {}) const {
        return *window->findChild<Widget*>(name);
    }

    support::Application application;
    QWidget* window = nullptr;

private:
    QTimer m_box_watcher;
    Texts m_boxes;
};
