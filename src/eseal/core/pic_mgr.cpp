/*
 * Prepares the seal picture for display: it is laid on white, marked when invalid or not yet
 * verified, and kept as 32-bit pixels with their size and state. Loading starts from a picture
 * file, whereas marking a seal invalid later works on the kept pixels. Both end by turning nearly
 * white pixels into exact white, which the PNG export then makes transparent. Size and pixels
 * describe one another and have to change together.
 */
#include "eseal/pic_mgr.h"

#include <QImage>
#include <QPainter>
#include <algorithm>

#include "ui/image.h"

// The resource macro works only outside a namespace.
static void load_pictures() {
    // Qt needs this for resources in a static library, which the linker may otherwise leave out.
    Q_INIT_RESOURCE(seal_pictures);
}

namespace eseal {
namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kRgbMask = 0xFFFFFF;
/// A pixel whose red, green and blue add up to this much is background.
constexpr int kNearWhite = 760;

/// Lettering is shipped as pictures, because fonts would need a display.
QImage built_in(const char* name) {
    load_pictures();
    return QImage(QStringLiteral(":/seal_pictures/") + name);
}

// Transparent parts come out white. The result is RGB32, the 32-bit form that the pixel helpers
// rely on.
QImage on_white(const QImage& picture) {
    QImage drawing(picture.size(), QImage::Format_RGB32);
    drawing.fill(kWhite);
    QPainter(&drawing).drawImage(0, 0, picture);
    return drawing;
}

// Works only for formats of four bytes per pixel, whose rows have no padding. The span is good
// only as long as the drawing lives and keeps its buffer.
std::span<QRgb> pixels_of(QImage& drawing) {
    return {reinterpret_cast<QRgb*>(drawing.bits()), static_cast<size_t>(drawing.sizeInBytes()) / sizeof(QRgb)};
}

QRect centred(const QImage& drawing, int width, int height) {
    return {(drawing.width() - width) / 2, (drawing.height() - height) / 2, width, height};
}

int four_fifths(int width) {
    return width * 4 / 5;
}

// The clip keeps a wide label off the edges. On a drawing 100 wide, a label of 120 starts at -10
// but shows only in columns 10 to 89.
void label_unverified(QImage& drawing) {
    const QImage label = built_in("unverified.png");
    const QRect place = centred(drawing, label.width(), label.height());
    QPainter painter(&drawing);
    painter.setClipRect(centred(drawing, four_fifths(drawing.width()), label.height()));
    painter.drawImage(place.topLeft(), label);
}

void make_grey(QImage& drawing) {
    for (QRgb& pixel : pixels_of(drawing)) {
        // Each product is cut to a whole number, so white would give 29 + 149 + 76 = 254. The test
        // below keeps it exactly white.
        const int grey = qBlue(pixel) * 114 / 1000 + qGreen(pixel) * 587 / 1000 + qRed(pixel) * 299 / 1000;
        if (pixel != kWhite)
            pixel = qRgb(grey, grey, grey);
    }
}

/// White lines from (s, 0) towards (0, s), which they do not reach, seven side by side every 20 pixels.
void draw_stripes(QImage& drawing) {
    constexpr int kFirst = 10;
    constexpr int kPeriod = 20;
    constexpr int kThickness = 7;
    for (int y = 0; y < drawing.height(); ++y) {
        // Starting at 10 - y keeps x + y - 10 from going negative, where the remainder would be
        // negative too.
        for (int x = std::max(1, kFirst - y); x < drawing.width(); ++x) {
            const int into_stripe = (x + y - kFirst) % kPeriod;
            // For x + y = 33 the remainder is 3, so the pixel lies in the stripe that starts at
            // 30. Stripes starting at twice the width or beyond are left out, so the lower part of
            // a tall picture stays plain.
            if (into_stripe < kThickness && x + y - into_stripe < 2 * drawing.width())
                drawing.setPixel(x, y, kWhite);
        }
    }
}

// Grey comes first, so the bar or stripes lie on top of it. Any other style leaves the picture
// just grey.
void mark_invalid(QImage& drawing, int style) {
    make_grey(drawing);
    if (style == CPicMgr::kBar)
        QPainter(&drawing).fillRect(centred(drawing, four_fifths(drawing.width()), drawing.height() / 3), Qt::black);
    else if (style == CPicMgr::kStripes)
        draw_stripes(drawing);
}

std::vector<uint32_t> whitened(QImage drawing) {
    std::vector<uint32_t> pixels;
    // A pixel of 254, 253, 253 adds up to 760 and turns white; 253 three times gives 759 and
    // stays.
    for (const QRgb pixel : pixels_of(drawing))
        pixels.push_back(qRed(pixel) + qGreen(pixel) + qBlue(pixel) >= kNearWhite ? kWhite : pixel);
    return pixels;
}

QImage image_of(const std::vector<uint32_t>& pixels, PixelSize size, QImage::Format format) {
    // QImage only borrows the buffer it is given. The copy lets the image outlive the vector,
    // which callers replace afterwards.
    return QImage(reinterpret_cast<const uchar*>(pixels.data()), size.width, size.height, format).copy();
}

}  // namespace

CPicMgr::CPicMgr() {
    const QImage sample = on_white(built_in("sample.png"));
    m_size = {sample.width(), sample.height()};
    m_pixels = whitened(sample);
}

bool CPicMgr::NeedsReload(bool valid) const {
    // Flags that differ ask for a reload even when the state already fits.
    return m_first_redraw_flag != m_second_redraw_flag || m_state != (valid ? kValid : kInvalid);
}

void CPicMgr::SetRedrawFlags(bool first, bool second) {
    m_first_redraw_flag = first;
    m_second_redraw_flag = second;
}

// False means only that the file was empty. One that cannot be decoded still gives true.
bool CPicMgr::LoadPicture(ByteView file, bool valid, int mark_style) {
    if (file.empty())
        return false;
    m_file = to_bytes(file);

    QImage picture = ui::decode_image(m_file);
    if (picture.isNull()) {
        // Spoiling the picture must not be a way to keep a seal looking valid.
        if (valid || m_state != kValid)
            return true;
        // A seal shown as valid has become invalid without a readable picture, so the pixels on
        // display are marked instead.
        picture = image_of(m_pixels, m_size, QImage::Format_RGB32);
    }

    QImage drawing = on_white(picture);
    if (!valid)
        mark_invalid(drawing, mark_style);
    else if (!m_first_redraw_flag)
        label_unverified(drawing);

    m_state = valid ? kValid : kInvalid;
    m_size = {drawing.width(), drawing.height()};
    m_pixels = whitened(std::move(drawing));
    return true;
}

// The early return keeps a picture from being marked twice.
void CPicMgr::MarkInvalid(int mark_style) {
    if (m_state == kInvalid)
        return;
    QImage drawing = image_of(m_pixels, m_size, QImage::Format_RGB32);
    mark_invalid(drawing, mark_style);
    m_state = kInvalid;
    m_pixels = whitened(std::move(drawing));
}

uint32_t CPicMgr::pixel(int x, int y) const {
    // Pixels lie row by row, and at() throws for an index past the last one. The mask removes the
    // alpha byte.
    return m_pixels.at(static_cast<size_t>(y) * static_cast<size_t>(m_size.width) + static_cast<size_t>(x)) & kRgbMask;
}

Bytes CPicMgr::transparent_png() const {
    QImage image = image_of(m_pixels, m_size, QImage::Format_ARGB32);
    // Comparing with exact white is enough, because `whitened` has already mapped the nearly white
    // background to it.
    std::ranges::replace(pixels_of(image), kWhite, qRgba(255, 255, 255, 0));
    return ui::encode_image(image, ui::ImageFormat::kPng);
}

}  // namespace eseal
