#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pdfseal {

/// The last image of a GIF file, at its own size, wherever it lies on the screen.
class PDFGIF {
public:
    /// Finds the image without decoding it. Nothing when the content is no GIF, breaks off, or holds no image.
    static std::optional<PDFGIF> Parse(std::string_view content);

    /// One palette index for each pixel, row after row from the top.
    /// Nothing when the data is faulty or too short, or the image is larger than the screen.
    std::optional<std::string> GetImage() const;

    /// The size of the image, which is logged.
    size_t GetWidth() const;
    size_t GetHeight() const;

    int bits_per_pixel = 0;
    /// Red, green and blue for each of the 2 ^ bits_per_pixel indices.
    std::string palette;
    /// -1 when no colour is transparent.
    int transparent_index = -1;

private:
    class Reader;

    void read_image(Reader& reader, int screen_bits, std::string_view screen_palette);

    size_t m_CurWidth = 0;
    size_t m_CurHeight = 0;
    size_t m_screen_width = 0;
    size_t m_screen_height = 0;
    bool m_is_interlaced = false;
    int m_minimum_code_size = 0;
    std::string m_codes;
};

bool has_gif_signature(std::string_view content);

}  // namespace pdfseal
