#include <cstdlib>
#include <cstring>

#include "model/bounds.h"
#include "stamp/gif.h"
#include "support/gif_decoding.h"

// The input is a GIF. Where giflib reads its last image in full, our decoder gives the same palette indices.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const std::optional<pdfseal::PDFGIF> gif = pdfseal::PDFGIF::Parse(content);
    if (!gif || gif->GetWidth() * gif->GetHeight() > pdfseal::limits::kStampPixels)
        return 0;
    const std::optional<std::string> pixels = gif->GetImage();
    if (!pixels)
        return 0;
    if (pixels->size() != gif->GetWidth() * gif->GetHeight())
        std::abort();

    const std::optional<support::DecodedGif> decoded = support::giflib_decoded(content);
    if (decoded && (decoded->width != gif->GetWidth() || decoded->height != gif->GetHeight() ||
                    std::memcmp(decoded->indices.data(), pixels->data(), pixels->size()) != 0))
        std::abort();
    return 0;
}
