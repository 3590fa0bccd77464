#pragma once

#include <functional>
#include <optional>

#include "support/programs.h"

namespace support {

struct ScreenPoint {
    int x = 0;
    int y = 0;
};

struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct ScreenSize {
    int width = 0;
    int height = 0;
};

/// An X server of the test's own, with a window manager, driven from outside as a person would drive it.
/// While it lives, DISPLAY names it and XAUTHORITY names its cookie, without which nobody may connect to it: another
/// local user can neither watch nor drive what it shows. A step that fails throws.
class Display {
public:
    explicit Display(int width = 1280, int height = 1024);
    /// Two monitors side by side on one desktop, the main one primary, with the side one to its right. Xvfb has a
    /// single monitor, so this is an X server with a video driver that shows nothing.
    Display(ScreenSize main, ScreenSize side);
    ~Display();

    /// The id of a visible window whose title matches the regular expression.
    std::optional<std::string> find_window(const std::string& title) const;
    /// The ids of every visible window whose title matches, on the display that DISPLAY names.
    static std::vector<std::string> find_windows(const std::string& title);
    std::string wait_for_window(const std::string& title) const;

    /// The windows that the window manager manages, from the bottom of the stack to its top, as find_window names them.
    std::vector<std::string> stacking() const;
    /// The window's _NET_WM_STATE atoms, such as "_NET_WM_STATE_ABOVE".
    std::vector<std::string> states(const std::string& window) const;
    /// Gives the window the focus and raises it, as a click on it would.
    void activate(const std::string& window) const;

    /// Where the window's content is, without its frame.
    ScreenRect geometry(const std::string& window) const;

    void click(ScreenPoint point, int button = 1) const;
    /// Presses the left button at the first point, moves through the others and releases it.
    void drag(const std::vector<ScreenPoint>& path) const;
    /// Gives the window the keyboard and presses a key such as "Return" or "ctrl+o", or types a text.
    void press(const std::string& window, const std::string& key) const;
    void type(const std::string& window, const std::string& text) const;

    using Colour = std::function<bool(int red, int green, int blue)>;
    /// Where the largest patch of pixels within `area` whose colour `wanted` accepts lies, as the screen shows it now,
    /// to eight pixels; none when there are none.
    std::optional<ScreenRect> find_colour(const ScreenRect& area, const Colour& wanted) const;
    /// The same, once it is at least `size` and stays where it is from one look to the next, as a picture does once
    /// the program has laid it out and drawn it.
    ScreenRect wait_for_colour(const ScreenRect& area, const Colour& wanted, ScreenSize size) const;
    /// Moves the pointer onto the point from beside it, and again while `answered` does not hold a moment later, as a
    /// person does when a busy program missed the first move. False when it never does.
    bool hover(ScreenPoint point, const std::function<bool()>& answered) const;

    /// The whole screen as a PNG file.
    void screenshot(const platform::Path& file) const;

private:
    /// Starts the server with these arguments and an authority of its own.
    explicit Display(std::vector<std::string> server);

    platform::ScopedPath m_authority;
    std::optional<Child> m_server;
    std::optional<Child> m_window_manager;
};

}  // namespace support
