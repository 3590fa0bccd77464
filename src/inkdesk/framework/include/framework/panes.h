#pragma once

#include "framework/sidebar_view.h"

class QLabel;
class QToolButton;

/// The navigation pane: a caption bar with a button that folds it, above the sidebar. Its parent sets its width.
class MHQLeftPane : public QWidget {
public:
    static constexpr int kCollapsedWidth = CSidebarView::kStripWidth;
    static constexpr int kInitialWidth = 230;

    explicit MHQLeftPane(const std::string& caption, QWidget* parent = nullptr);

    CSidebarView& sidebar() const { return *m_sidebar; }

    bool expanded() const { return m_expanded; }
    void set_expanded(bool expanded);

    /// The width that it last had while expanded and on screen, or was given here.
    int expanded_width() const { return m_expanded_width; }
    void set_expanded_width(int width) { m_expanded_width = width; }

    /// Called for the button of the caption bar.
    std::function<void()> on_toggle;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_caption;
    QToolButton* m_toggle;
    CSidebarView* m_sidebar;
    bool m_expanded = true;
    int m_expanded_width = kInitialWidth;
};

/// The content pane: keeps one child as large as itself.
class MHQRightPane : public QWidget {
public:
    explicit MHQRightPane(QWidget* parent = nullptr);

    void set_client(QWidget* window);
};
