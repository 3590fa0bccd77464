#include <gif_lib.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "model/bounds.h"
#include "stamp/gif.h"

namespace {

struct Source {
    std::string_view rest;
};

int read_from(GifFileType* file, GifByteType* into, int count) {
    auto* source = static_cast<Source*>(file->UserData);
    const size_t taken = std::min(source->rest.size(), static_cast<size_t>(count));
    std::memcpy(into, source->rest.data(), taken);
    source->rest.remove_prefix(taken);
    return static_cast<int>(taken);
}

}  // namespace

// The input is a GIF. Where giflib reads its last image in full, our decoder gives the same palette indices.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const std::optional<pdfseal::PDFGIF> gif = pdfseal::PDFGIF::Parse(content);
    if (!gif || gif->width * gif->height > pdfseal::limits::kStampPixels)
        return 0;
    const std::optional<std::string> pixels = gif->GetImage();
    if (pixels && pixels->size() != gif->width * gif->height)
        std::abort();
    if (!pixels)
        return 0;

    Source source{content};
    int error = 0;
    GifFileType* file = DGifOpen(&source, read_from, &error);
    if (!file)
        return 0;
    if (DGifSlurp(file) == GIF_OK && file->ImageCount > 0) {
        const SavedImage& last = file->SavedImages[file->ImageCount - 1];
        const auto width = static_cast<size_t>(last.ImageDesc.Width);
        const auto height = static_cast<size_t>(last.ImageDesc.Height);
        if (width != gif->width || height != gif->height ||
            std::memcmp(last.RasterBits, pixels->data(), width * height) != 0)
            std::abort();
    }
    DGifCloseFile(file, &error);
    return 0;
}
