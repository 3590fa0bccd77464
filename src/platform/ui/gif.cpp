#include "gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <unordered_map>

namespace ui {
namespace {

constexpr int kPaletteSize = 256;
constexpr int kLongestSide = 0xFFFF;
constexpr QRgb kTransparentWhite = qRgba(255, 255, 255, 0);

bool is_transparent(QRgb pixel) {
    return qAlpha(pixel) < 128;
}

/// Colours that differ only in the lowest `dropped_bits` of each channel share the entry of the first one met.
/// Null when that needs more than one palette.
QImage try_indexing(const QImage& argb, int dropped_bits) {
    const int kept = 0xFF << dropped_bits;
    const QRgb mask = qRgba(kept, kept, kept, 0xFF);
    std::unordered_map<QRgb, uchar> index_of;
    QList<QRgb> palette;
    QImage indexed(argb.size(), QImage::Format_Indexed8);
    for (int y = 0; y < indexed.height(); ++y) {
        const auto* source = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        uchar* target = indexed.scanLine(y);
        for (int x = 0; x < indexed.width(); ++x) {
            const QRgb colour = is_transparent(source[x]) ? kTransparentWhite : source[x] | qRgba(0, 0, 0, 255);
            const auto [entry, is_new] = index_of.try_emplace(colour & mask, static_cast<uchar>(palette.size()));
            if (is_new)
                palette.append(colour);
            if (palette.size() > kPaletteSize)
                return {};
            target[x] = entry->second;
        }
    }
    indexed.setColorTable(palette);
    return indexed;
}

QImage indexed_form(const QImage& image) {
    if (image.format() == QImage::Format_Indexed8 && image.colorCount() > 0)
        return image;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QImage indexed;
    for (int dropped_bits = 0; dropped_bits < 8 && indexed.isNull(); ++dropped_bits)
        indexed = try_indexing(argb, dropped_bits);
    return indexed;
}

int append_output(GifFileType* gif, const GifByteType* data, int size) {
    append(*static_cast<Bytes*>(gif->UserData), {data, static_cast<size_t>(size)});
    return size;
}

bool put_palette(GifFileType* gif, const QImage& indexed) {
    const QList<QRgb> palette = indexed.colorTable();
    std::array<GifColorType, kPaletteSize> colours{};
    std::transform(palette.begin(), palette.end(), colours.begin(), [](QRgb c) {
        return GifColorType{GifByteType(qRed(c)), GifByteType(qGreen(c)), GifByteType(qBlue(c))};
    });
    const ColorMapObject map{.ColorCount = kPaletteSize, .BitsPerPixel = 8, .Colors = colours.data()};
    if (EGifPutScreenDesc(gif, indexed.width(), indexed.height(), map.BitsPerPixel, 0, &map) != GIF_OK)
        return false;

    const auto transparent = std::find_if(palette.begin(), palette.end(), is_transparent);
    if (transparent == palette.end())
        return true;
    const GraphicsControlBlock control{.TransparentColor = static_cast<int>(transparent - palette.begin())};
    std::array<GifByteType, 4> extension{};
    EGifGCBToExtension(&control, extension.data());
    return EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, extension.size(), extension.data()) == GIF_OK;
}

bool put_pixels(GifFileType* gif, QImage& indexed) {
    bool written = EGifPutImageDesc(gif, 0, 0, indexed.width(), indexed.height(), false, nullptr) == GIF_OK;
    for (int y = 0; written && y < indexed.height(); ++y)
        written = EGifPutLine(gif, indexed.scanLine(y), indexed.width()) == GIF_OK;
    return written;
}

}  // namespace

Bytes encode_gif(const QImage& image) {
    QImage indexed = indexed_form(image);
    if (indexed.isNull() || indexed.colorCount() > kPaletteSize ||
        std::max(image.width(), image.height()) > kLongestSide)
        return {};
    Bytes bytes;
    GifFileType* gif = EGifOpen(&bytes, append_output, nullptr);
    if (!gif)
        return {};
    EGifSetGifVersion(gif, true);
    const bool written = put_palette(gif, indexed) && put_pixels(gif, indexed);
    return EGifCloseFile(gif, nullptr) == GIF_OK && written ? bytes : Bytes();
}

}  // namespace ui
