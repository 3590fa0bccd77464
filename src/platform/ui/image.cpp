#include "ui/image.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include "gif.h"

namespace ui {
namespace {

constexpr int64_t kMaxPixels = 40'000'000;

QImage on_white(const QImage& image) {
    if (!image.hasAlphaChannel())
        return image;
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.setDotsPerMeterX(image.dotsPerMeterX());
    opaque.setDotsPerMeterY(image.dotsPerMeterY());
    opaque.fill(Qt::white);
    QPainter(&opaque).drawImage(opaque.rect(), image);
    return opaque;
}

Bytes encode_with_qt(const QImage& image, const char* format, int quality) {
    QBuffer buffer;
    if (!image.save(&buffer, format, quality))
        return {};
    return {buffer.data().begin(), buffer.data().end()};
}

}  // namespace

QImage decode_image(ByteView bytes) {
    QBuffer buffer;
    buffer.setData(QByteArray::fromRawData(as_text(bytes).data(), std::ssize(bytes)));
    // Naming the formats keeps pictures from documents away from whatever other plug-ins are installed.
    for (const char* format : {"gif", "bmp", "jpeg", "png"}) {
        buffer.close();
        QImageReader reader(&buffer, format);
        reader.setAutoDetectImageFormat(false);
        if (reader.canRead())
            return int64_t{reader.size().width()} * reader.size().height() <= kMaxPixels ? reader.read() : QImage();
    }
    return {};
}

Bytes encode_image(const QImage& image, ImageFormat format, int quality) {
    if (image.isNull())
        return {};
    switch (format) {
        case ImageFormat::kBmp: return encode_with_qt(on_white(image), "bmp", -1);
        case ImageFormat::kGif: return encode_gif(image);
        case ImageFormat::kJpeg: return encode_with_qt(on_white(image), "jpeg", quality);
        case ImageFormat::kPng: return encode_with_qt(image, "png", -1);
    }
    return {};
}

}  // namespace ui
