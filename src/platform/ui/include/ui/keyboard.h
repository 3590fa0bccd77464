#pragma once

#include <array>
#include <cstdint>

/// Which keys are held, told apart by hand: Qt's modifiers say "a Ctrl key", X11 says which one.
namespace ui {

/// One bit for each X11 key code, bit k % 8 of byte k / 8, as the X server reports the keys held.
using KeyMap = std::array<std::uint8_t, 32>;

/// The key codes that the keyboard gives the left-hand Ctrl and Shift keys; 0 for a key it lacks.
struct LeftModifierCodes {
    unsigned control = 0;
    unsigned shift = 0;
};

/// True when both left-hand keys are held, whatever the right-hand ones do. A key the keyboard lacks is never held.
bool left_control_and_shift_held(const KeyMap& keys, LeftModifierCodes codes);

/// The same, asked of the X server of DISPLAY now. False without one.
bool left_control_and_shift_held();

}  // namespace ui
