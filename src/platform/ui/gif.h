#pragma once

#include <QImage>

#include "platform/bytes.h"

namespace ui {

/// Qt reads GIF but does not write it. Empty on failure.
Bytes encode_gif(const QImage& image);

}  // namespace ui
