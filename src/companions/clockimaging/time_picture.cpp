/*
 * Draws the pictures: `resampled` scales the signature, `with_time` puts it on a larger or equal
 * canvas and writes the time, and `finished` makes the light parts transparent as the last step.
 */
#include "time_picture.h"

#include <QPainter>
#include <QPainterPath>
#include <span>

#include "platform/text.h"
#include "time_layout.h"

namespace {

// The picture keeps its own size at the top left; the rest, and what shows through transparent
// parts, is white.
QImage on_paper(const QImage& picture, QSize size) {
    QImage paper(size, QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter(&paper).drawImage(picture.rect(), picture);
    return paper;
}

/// Stretches the line to fill the box, as the settings fix the width and the height of a character apart.
void write_into(QImage& picture, const QRect& box, const QString& text, const QColor& colour) {
    QFont font("宋体");
    font.setPixelSize(64);
    const QFontMetricsF metrics(font);
    QPainterPath outline;
    outline.addText(0, metrics.ascent(), font, text);

    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    // The outline is stretched separately in each direction, so the font size does not set the
    // final size. An empty text would divide by zero; `with_time` keeps it out.
    painter.scale(box.width() / metrics.horizontalAdvance(text), box.height() / metrics.height());
    painter.fillPath(outline, colour);
}

}  // namespace

QImage resampled(const QImage& picture, QSize box) {
    return on_paper(picture, picture.size())
        .scaled(fitted(picture.size(), box), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage with_time(const QImage& signature, const std::string& time, const TimeSettings& settings) {
    // GBK takes one byte for a digit and two for a Chinese character: "2024年05月17日" counts 8 + 6 =
    // 14.
    const TimeLayout layout = lay_out(signature.size(), static_cast<int>(platform::to_gbk(time).size()), settings);
    QImage picture = on_paper(signature, layout.canvas);
    if (!time.empty() && !layout.text.isEmpty())
        write_into(picture, layout.text, QString::fromStdString(time), settings.colour);
    return picture;
}

QImage finished(const QImage& picture, int threshold) {
    // With 170, (200, 200, 200) becomes transparent, but (255, 200, 200) stays, as a channel at
    // 255 is not light. Pure white is matched separately.
    const auto is_light = [threshold](int channel) { return channel > threshold && channel < 255; };
    QImage result = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < result.height(); ++y) {
        for (QRgb& pixel : std::span(reinterpret_cast<QRgb*>(result.scanLine(y)), result.width())) {
            if (pixel == qRgb(255, 255, 255) ||
                (is_light(qRed(pixel)) && is_light(qGreen(pixel)) && is_light(qBlue(pixel))))
                pixel = qRgba(255, 255, 255, 0);
        }
    }
    return result;
}
