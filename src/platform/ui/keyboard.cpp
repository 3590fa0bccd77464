#include "ui/keyboard.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <memory>

namespace ui {
namespace {

bool held(const KeyMap& keys, unsigned code) {
    return code != 0 && code < keys.size() * 8 && (keys[code / 8] >> (code % 8) & 1) != 0;
}

}  // namespace

bool left_control_and_shift_held(const KeyMap& keys, LeftModifierCodes codes) {
    return held(keys, codes.control) && held(keys, codes.shift);
}

bool left_control_and_shift_held() {
    // A connection of our own: the host's toolkit may not be on X11 at all, and this is asked once for each menu.
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (!display)
        return false;
    char reported[32] = {};
    XQueryKeymap(display.get(), reported);
    KeyMap keys{};
    for (std::size_t i = 0; i < keys.size(); ++i)
        keys[i] = static_cast<std::uint8_t>(reported[i]);
    return left_control_and_shift_held(
        keys, {XKeysymToKeycode(display.get(), XK_Control_L), XKeysymToKeycode(display.get(), XK_Shift_L)});
}

}  // namespace ui
