/*
 * Collects pen points, judges whether they amount to a signature, and turns them into a GIF and an
 * encoded point list. Values are limited to the device's ranges as they come in. The size test and
 * the picture both take the ink's bounds from the same points and style, so they agree on its
 * extent.
 */
#include "handwriting.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/text.h"
#include "ui/image.h"

namespace {

/// Pixels of the picture for the device's whole width.
constexpr double kSurfacePixels = 640;
constexpr double kLongestPictureSide = 4096;
/// The least extent of a signature, in stroke widths.
constexpr double kLeastExtent = 4;
constexpr int kInkShades = 16;

// The limit itself is held to 16 bits first, so the cast cannot wrap: 70000 with a maximum of
// 100000 gives 65535, and a negative maximum gives 0.
uint16_t bounded(int value, int maximum) {
    return static_cast<uint16_t>(std::clamp(value, 0, std::clamp(maximum, 0, 0xFFFF)));
}

/// GIF knows no partial transparency, so the edge of a stroke fades to the white of paper before it turns transparent.
QImage shaded(const QImage& coverage, const QColor& ink) {
    QList<QRgb> palette{qRgba(255, 255, 255, 0)};
    for (int shade = 1; shade < kInkShades; ++shade) {
        // Blends from white to the ink in 15 steps. For a black channel, shade 1 gives 255 - 17 =
        // 238 and shade 15 gives 0.
        const auto mix = [&](int channel) { return 255 + (channel - 255) * shade / (kInkShades - 1); };
        palette.append(qRgb(mix(ink.red()), mix(ink.green()), mix(ink.blue())));
    }
    QImage indexed(coverage.size(), QImage::Format_Indexed8);
    indexed.setColorTable(palette);
    for (int y = 0; y < indexed.height(); ++y) {
        // Maps coverage to a palette index: 0 to 15 becomes the transparent entry 0, 16 becomes 1,
        // and 255 becomes 15, the full ink.
        std::transform(coverage.constScanLine(y), coverage.constScanLine(y) + indexed.width(), indexed.scanLine(y),
                       [](uchar alpha) { return alpha * kInkShades / 256; });
    }
    return indexed;
}

}  // namespace

Handwriting::Handwriting(MHQAdaptor::Device device, Pen pen)
    : m_device(std::move(device)),
      m_pen(pen),
      m_style(ink_style(pen.colour, pen.width, m_device.width, m_device.max_pressure)) {}

void Handwriting::add(int x, int y, int pressure) {
    const PenPoint point{bounded(x, m_device.width), bounded(y, m_device.height),
                         bounded(pressure, m_device.max_pressure)};
    // Only the first point without pressure after a stroke is kept, to mark its end. Pressures 0,
    // 5, 7, 0, 0, 3 are stored as 5, 7, 0, 3.
    const bool was_lifted = m_points.empty() || m_points.back().pressure == 0;
    if (point.pressure > 0 || !was_lifted)
        m_points.push_back(point);
}

bool Handwriting::is_signature() const {
    const QRectF bounds = ink_bounds(m_points, m_style);
    return std::max(bounds.width(), bounds.height()) >= kLeastExtent * m_style.width;
}

QImage Handwriting::picture(int width) const {
    const QRectF bounds = ink_bounds(m_points, m_style);
    const double wanted_scale = width > 0 ? width / bounds.width() : kSurfacePixels / m_device.width;
    // The cap on the longer side wins over the wanted width. Ink of 100 by 1000 at a width of 500
    // asks for scale 5 but gets 4.096, so the picture is 410 by 4096.
    const double scale = std::min(wanted_scale, kLongestPictureSide / std::max(bounds.width(), bounds.height()));

    QImage coverage((bounds.size() * scale).toSize().expandedTo({1, 1}), QImage::Format_Alpha8);
    coverage.fill(0);
    QPainter painter(&coverage);
    painter.scale(scale, scale);
    // The scale is already set, so this shift is in ink units and brings the ink's corner to the
    // picture's origin.
    painter.translate(-bounds.topLeft());
    paint(painter);
    painter.end();
    return shaded(coverage, m_pen.colour);
}

MHQAdaptor::Capture Handwriting::to_capture(int image_width) const {
    const QImage image = picture(image_width);
    // Thinning affects only the encoded list and its count; the picture above is drawn from all
    // the points.
    const PenPoints points = thinned(m_points, MHQAdaptor::kMaxPoints);
    return {
        .image = ui::encode_image(image, ui::ImageFormat::kGif),
        .image_width = image.width(),
        .image_height = image.height(),
        .script_points_contents = encode_pen_points(points),
        .point_count = static_cast<int>(points.size()),
        .pen_color = platform::formatted("%06X", m_pen.colour.rgb() & RGB_MASK),
        .pen_width = m_pen.width,
        .device = m_device,
    };
}
