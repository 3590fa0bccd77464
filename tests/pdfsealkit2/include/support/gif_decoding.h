#pragma once

#include <optional>
#include <string_view>
#include <vector>

/// GIF pictures as giflib reads them, to compare our decoder with.
namespace support {

struct DecodedGif {
    size_t width = 0;
    size_t height = 0;
    /// Red, green and blue of each entry of the screen's colour table.
    std::vector<uint8_t> palette;
    /// Of the last image, one palette index for each pixel, row after row from the top.
    std::vector<uint8_t> indices;
};

/// Nothing unless giflib reads the whole file and finds an image.
std::optional<DecodedGif> giflib_decoded(std::string_view gif);

}  // namespace support
