#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "common/app_config.h"

class QStackedWidget;
class QTabBar;

/// The frame's body: a tab for each open document, and a hint while there is none. A page that is deleted takes its
/// tab with it.
class TabHost : public QWidget {
public:
    TabHost(const AppConfig& config, QWidget* parent);
    ~TabHost() override;

    /// The new tab becomes the active one.
    void add_page(QWidget* page, const std::string& title, const std::string& tip, const QIcon& icon);
    void set_title(QWidget* page, const std::string& title);
    void activate(QWidget* page);

    /// Null without a tab.
    QWidget* active_page() const;
    /// Where the documents show, on the desktop: from the pages' top-left corner to this widget's bottom-right one.
    /// Nothing without a tab.
    std::optional<QRect> page_area() const;

    std::function<void()> on_active_changed;
    std::function<void(QWidget* page)> on_close_clicked;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void show_page(int index);

    const AppConfig& m_config;
    QTabBar* m_tabs;
    QStackedWidget* m_pages;
};
