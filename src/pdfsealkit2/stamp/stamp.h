#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace pdfseal {

/// A GIF picture, in the pieces that a PDF image is made of.
struct PDFSigStamp {
    /// `input` is GIF content, or the name of a GIF file of at most 20,480 bytes.
    /// Null when it is neither; throws PDFError when the GIF cannot be used.
    static std::shared_ptr<const PDFSigStamp> loadImage(std::string_view input);

    /// The input as it was given.
    std::string gifName;
    size_t gif_size = 0;
    size_t width = 0;
    size_t height = 0;
    size_t m_nPalette = 0;

    // Deflated. The mask is empty when no colour is transparent.
    std::string pixels;
    std::string palette;
    std::string soft_mask;
};

/// The bytes as one zlib stream. Throws PDFError 210, after logging `what` failed, when they cannot be deflated.
std::string zipstream(std::string_view bytes, std::string_view what);

}  // namespace pdfseal
