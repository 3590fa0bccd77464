/*
 * Decodes a GIF from memory with giflib, as a reference to compare another decoder with. giflib
 * pulls its input through a callback that eats up the string view, and the last image is copied
 * out before the file is closed.
 */
#include "support/gif_decoding.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace support {
namespace {

int read_from(GifFileType* file, GifByteType* into, int count) {
    auto* rest = static_cast<std::string_view*>(file->UserData);
    // Near the end fewer bytes than asked for are handed over, then 0, which giflib takes as a
    // failed read.
    const size_t taken = std::min(rest->size(), static_cast<size_t>(count));
    std::memcpy(into, rest->data(), taken);
    rest->remove_prefix(taken);
    return static_cast<int>(taken);
}

}  // namespace

std::optional<DecodedGif> giflib_decoded(std::string_view gif) {
    int error = 0;
    GifFileType* file = DGifOpen(&gif, read_from, &error);
    if (!file)
        return std::nullopt;
    std::optional<DecodedGif> decoded;
    if (DGifSlurp(file) == GIF_OK && file->ImageCount > 0) {
        const SavedImage& last = file->SavedImages[file->ImageCount - 1];
        decoded.emplace();
        decoded->width = static_cast<size_t>(last.ImageDesc.Width);
        decoded->height = static_cast<size_t>(last.ImageDesc.Height);
        // Copied, because DGifCloseFile() frees the raster and the colour map.
        decoded->indices.assign(last.RasterBits, last.RasterBits + decoded->width * decoded->height);
        // Without a screen colour table the palette stays empty.
        if (const ColorMapObject* map = file->SColorMap) {
            for (int i = 0; i < map->ColorCount; ++i)
                decoded->palette.insert(decoded->palette.end(),
                                        {map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
        }
    }
    DGifCloseFile(file, &error);
    return decoded;
}

}  // namespace support
