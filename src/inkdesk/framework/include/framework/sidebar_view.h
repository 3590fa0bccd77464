#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "framework/doc_view.h"

struct SidebarItem {
    QString caption;  ///< one character on each line
    ViewKind kind = ViewKind::kSidePage;
    QWidget* window = nullptr;
};

/// A strip of upright tabs, and beside it the page of the current one.
class CSidebarView : public QWidget {
public:
    static constexpr int kStripWidth = 32;

    explicit CSidebarView(QWidget* parent = nullptr);

    /// An index outside the list appends. Gives the index used.
    int InsertItem(int index, const std::string& caption, ViewKind kind, bool select);
    /// Appends and selects a page. -1 unless `window` is a child of the sidebar.
    int AddItem(QWidget* window, const std::string& caption, ViewKind kind);
    /// An index outside the list is ignored.
    void SelectItem(int index);

    /// -1 while there is no item.
    int current_item() const { return m_current; }
    const std::vector<SidebarItem>& items() const { return m_items; }
    QRect tab_rect(int index) const;

    /// Called when the user has clicked a tab, which is then current.
    std::function<void(int index)> on_tab_clicked;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void ShowItem(int previous, int current);
    int count() const { return static_cast<int>(m_items.size()); }

    std::vector<SidebarItem> m_items;
    int m_current = -1;
};
