#pragma once

#include <QIcon>

#include "eseal/seal_ui.h"

namespace eseal {

/// A line drawing that is sharp at any size. Null for MenuIcon::kNone.
QIcon icon_of(MenuIcon icon);

/// A person with a key.
QIcon key_holder_icon();

/// An eye: shows or hides the seals.
QIcon show_hide_icon();

/// Three sliders: the seal line's options.
QIcon options_icon();

/// Stands for a seal that has not been verified.
QIcon warning_icon();

}  // namespace eseal
