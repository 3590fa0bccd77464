#pragma once

#include <QUrl>
#include <functional>

class QWidget;

// The web engine is large and slow to start, so the tray loads it from a library of its own when a notice page is
// first shown.

struct NoticePageEvents {
    /// A page has finished loading, or failed to.
    std::function<void(const QUrl& address, bool ok)> loaded;
    /// The page asks for a new window with this address; the window is not made.
    std::function<void(const QUrl& address)> new_window;
};

/// A browser without context menu, script dialogs or dropped files, that keeps nothing on disk and shows no error
/// pages. A wheel turn of any size scrolls it by one line. `parent` owns it.
extern "C" __attribute__((visibility("default"))) QWidget* create_notice_page(QWidget* parent,
                                                                              const NoticePageEvents& events);
extern "C" __attribute__((visibility("default"))) void load_notice_page(QWidget* page, const QUrl& address);
