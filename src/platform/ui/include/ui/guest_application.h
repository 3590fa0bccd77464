#pragma once

#include <cstdint>
#include <functional>

/// Qt windows inside a program that is not a Qt program, such as an office suite. The process gets one QApplication,
/// which all of our libraries in it share and which lives to its end. Qt's events run only while one of our windows is
/// modal, or when the host asks for them.
namespace ui {

/// Starts Qt on this thread unless it runs already; the first call must come from the host's user-interface thread.
/// False when no widget may be made here: there is no display, or Qt belongs to another thread.
bool ensure_application();

/// What the host does for our windows. Each is optional.
struct HostHooks {
    /// Handles the host's pending events, so that its windows repaint. Called every 30 ms while we are modal.
    std::function<void()> keep_alive;
    /// The X11 id of the window that ours should stay above and be centred on, or 0.
    std::function<uint64_t()> owner_window;
    /// True when our first modal dialog opens, false when the last has closed: the host should take no input between.
    std::function<void(bool)> set_blocked;
    /// For a host with no window of its own to own ours, such as a background process that web pages call: dialogs
    /// and menus are raised, given the focus and kept above every other window while they are open, so that none
    /// opens behind the program that the user is looking at.
    bool keep_on_top = false;
};

/// Calls ensure_application and serves the windows of every library in the process with these hooks, in place of
/// earlier ones. A host sets empty hooks before what they refer to goes away.
bool set_host_hooks(HostHooks hooks);

/// Lets windows that are not modal appear, repaint or vanish. Takes no input and never calls the host.
void run_pending_events();

}  // namespace ui
