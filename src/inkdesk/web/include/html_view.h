#pragma once

#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

// The web engine is large and slow to start, so it lives in a library of its own that is loaded by name when a web
// view is first shown.

struct HtmlViewEvents {
    std::function<void(const QString& title)> title_changed;
    /// The page has followed a link "inkdesk:<request>". Left empty, such links do nothing.
    std::function<void(const QString& request)> request;
};

/// A browser that shows the address. It has no context menu and no script dialogs, takes no dropped files and keeps
/// nothing on disk. `parent` owns it.
extern "C" __attribute__((visibility("default"))) QWidget* create_html_view(QWidget* parent, const QUrl& address,
                                                                            const HtmlViewEvents& events);
