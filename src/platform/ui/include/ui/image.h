#pragma once

#include <QImage>

#include "platform/bytes.h"

namespace ui {

/// Tells BMP, GIF, JPEG and PNG by their content. Null for anything else, and for a picture of absurd size.
QImage decode_image(ByteView bytes);

enum class ImageFormat { kBmp, kGif, kJpeg, kPng };

/// Empty on failure. BMP and JPEG have no transparency: they show the picture on white. `quality` is JPEG's, 0 to 100.
///
/// A GIF keeps the palette of an indexed picture. Otherwise it keeps the colours exactly when they fit into one, and
/// merges similar ones when they do not. Pixels that are less than half opaque become its transparent colour, white.
Bytes encode_image(const QImage& image, ImageFormat format, int quality = -1);

}  // namespace ui
