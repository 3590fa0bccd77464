/*
 * Turns GIF content, or the file that a name points to, into the deflated pixels, palette and mask
 * of a stamp. loadImage gets the content, usable_gif checks it, and getImageData decodes and
 * compresses it. Input that cannot be obtained gives null, while a GIF that was obtained but
 * cannot be used ends in a PDFError, so callers have to handle both.
 */
#include "stamp/stamp.h"

#include <zlib.h>

#include "error.h"
#include "model/bounds.h"
#include "model/input_stream.h"
#include "model/pdf_text.h"
#include "stamp/gif.h"

namespace pdfseal {
namespace {

constexpr size_t kShortestInput = 6;
constexpr int kFewestBitsPerPixel = 4;

std::optional<std::string> readStampFile(std::string_view name) {
    const std::string path = path_from_caller(name);
    const auto file = CInputFileStream::open(path);
    if (!file)
        refused("Cannot open specified file", "m_gifName", path);
    else if (file->size() == 0)
        refused("Specified file size is zero!", "m_gifName", path);
    else if (static_cast<size_t>(file->size()) <= limits::kStampFileSize) {
        // A read error is logged and then treated like a missing file, so it does not leave as an
        // exception.
        try {
            return file->read({0, file->size()});
        } catch (const PDFError& err) {
            refused("PDF error", "err.getErrorCode()", err.code);
        }
    }
    failure(kCannotReadStamp);
    return std::nullopt;
}

PDFGIF usable_gif(std::string_view content) {
    std::optional<PDFGIF> gif = PDFGIF::Parse(content);
    if (!gif)
        throwPDFError(kBadStamp);
    writeValue(LogTag::kInfo, "Bits per pixel", "bpp", gif->bits_per_pixel);
    // Four bits mean a palette of at least 16 colours.
    if (gif->bits_per_pixel < kFewestBitsPerPixel) {
        refused("sig image bpp = ", "bpp", gif->bits_per_pixel);
        throwPDFError(kBadStampDepth);
    }
    // Checked on the size in the header, before getImageData decodes anything, so an oversized
    // image costs no pixel memory.
    if (gif->GetWidth() * gif->GetHeight() > limits::kStampPixels)
        throwPDFError(kStampTooLarge);
    return std::move(*gif);
}

PDFSigStamp getImageData(const PDFGIF& gif) {
    const PDFSigTraceScope trace("PDFSigStamp::getImageData");
    writeMessage(LogTag::kInfo, "Begin to get image data");
    std::optional<std::string> pixels = gif.GetImage();
    if (!pixels)
        throwPDFError(kPixelOutsideImage);

    // The indices must be deflated here, before the loop below overwrites the same buffer with the
    // mask.
    PDFSigStamp stamp{.width = gif.GetWidth(),
                      .height = gif.GetHeight(),
                      .m_nPalette = gif.palette.size() / 3,
                      .pixels = zipstream(*pixels, "zip pixel index failed!")};
    if (gif.transparent_index < 0) {
        writeValue(LogTag::kWarn, "Wrong transindex", "transIndex", gif.transparent_index);
    } else {
        // The mask has one byte for each pixel, 0x00 where it is transparent and 0xFF elsewhere.
        // With transparent index 2, the pixels 0, 2, 2, 1 become FF, 00, 00, FF.
        for (char& pixel : *pixels)
            pixel = static_cast<uint8_t>(pixel) == gif.transparent_index ? '\x00' : '\xFF';
        stamp.soft_mask = zipstream(*pixels, "zip soft mask failed!");
    }
    writeValue(LogTag::kInfo, "Palette size", "m_nPalette", static_cast<int64_t>(stamp.m_nPalette));
    stamp.palette = zipstream(gif.palette, "zip color space failed!");
    return stamp;
}

}  // namespace

std::shared_ptr<const PDFSigStamp> PDFSigStamp::loadImage(std::string_view input) {
    const PDFSigTraceScope trace("PDFSigStamp::loadImage");
    if (input.empty()) {
        refused("Input gif name or content is empty");
        return nullptr;
    }
    // Six bytes are the length of a GIF signature. The limit holds for names too, so "a.gif" with
    // its five characters is refused.
    if (input.size() < kShortestInput) {
        refused("Input gif name or content is invalid", "m_gifName", input);
        return nullptr;
    }
    const std::optional<std::string> content = has_gif_signature(input) ? std::string(input) : readStampFile(input);
    if (!content)
        return nullptr;

    auto stamp = std::make_shared<PDFSigStamp>(getImageData(usable_gif(*content)));
    stamp->gifName = input;
    // For a name this is the size of the file read, not the length of the name.
    stamp->gif_size = content->size();
    return stamp;
}

std::string zipstream(std::string_view bytes, std::string_view what) {
    const PDFSigTraceScope trace("PDFSigStamp::zipstream");
    // The zeroed allocator fields make zlib use its own allocation functions.
    z_stream zip{};
    if (deflateInit(&zip, Z_DEFAULT_COMPRESSION) != Z_OK) {
        refused("zip initial failed!");
        refused(what);
        throwPDFError(kBadStampData);
    }
    // deflateBound gives the largest size the result can have, so a single deflate call with
    // Z_FINISH is enough.
    std::string deflated(deflateBound(&zip, bytes.size()), '\0');
    zip.next_in = const_cast<Bytef*>(ByteView(bytes).data());
    zip.avail_in = static_cast<uInt>(bytes.size());
    zip.next_out = reinterpret_cast<Bytef*>(deflated.data());
    zip.avail_out = static_cast<uInt>(deflated.size());
    const int result = deflate(&zip, Z_FINISH);
    deflated.resize(zip.total_out);
    deflateEnd(&zip);
    // Tested after deflateEnd, so that zlib's state is released before the throw.
    if (result != Z_STREAM_END) {
        refused("zip deflate failed!");
        refused(what);
        throwPDFError(kBadStampData);
    }
    return deflated;
}

}  // namespace pdfseal
