#include "seal_picture.h"

#include <QGuiApplication>
#include <QPainter>
#include <QtMath>

#include "ui/image.h"

namespace sim {
namespace {

constexpr int kSize = 240;
constexpr int kOfficeSize = 168;
constexpr double kRimRadius = 112;
constexpr double kRimWidth = 7;
constexpr double kStarRadius = 30;
constexpr double kLetterRadius = 78;
/// Of its place on the arc. Letters stand closer at their feet than at their middle.
constexpr double kLetterShare = 0.86;
constexpr double kWidestArc = 230;
constexpr double kWidestStep = 50;
const QColor kRed(0xD8, 0x1E, 0x1E);

QFont letters(int height) {
    QFont font("serif");
    font.setPixelSize(height);
    font.setBold(true);
    return font;
}

void draw_star(QPainter& painter) {
    QPolygonF star;
    for (int corner = 0; corner < 5; ++corner) {
        const double angle = qDegreesToRadians(144.0 * corner);
        star << QPointF(qSin(angle), -qCos(angle)) * kStarRadius;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(kRed);
    painter.drawPolygon(star, Qt::WindingFill);
}

void draw_along_rim(QPainter& painter, const std::u32string& name) {
    const double step = std::min(kWidestStep, kWidestArc / static_cast<double>(name.size()));
    painter.setFont(letters(std::clamp(qRound(qDegreesToRadians(step) * kLetterRadius * kLetterShare), 6, 44)));
    painter.save();
    painter.rotate(-step * static_cast<double>(name.size() - 1) / 2);
    for (const char32_t letter : name) {
        painter.drawText(QRectF(-40, -kLetterRadius - 40, 80, 80), Qt::AlignCenter, QString::fromUcs4(&letter, 1));
        painter.rotate(step);
    }
    painter.restore();
}

QImage seal_image(const std::string& name) {
    char program[] = "provision";
    char* arguments[] = {program, nullptr};
    int count = 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QGuiApplication fonts(count, arguments);

    QImage picture(kSize, kSize, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(kSize / 2.0, kSize / 2.0);
    painter.setPen(QPen(kRed, kRimWidth));
    painter.drawEllipse(QPointF(), kRimRadius, kRimRadius);
    draw_along_rim(painter, QString::fromStdString(name).toStdU32String());
    painter.setFont(letters(24));
    painter.drawText(QRectF(-80, 40, 160, 40), Qt::AlignCenter, "试用专用章");
    draw_star(painter);
    painter.end();
    return picture;
}

}  // namespace

Bytes draw_seal(const std::string& name) {
    return ui::encode_image(seal_image(name), ui::ImageFormat::kGif);
}

Bytes draw_office_seal(const std::string& name) {
    const QImage picture = seal_image(name).scaledToWidth(kOfficeSize, Qt::SmoothTransformation);
    return ui::encode_image(picture, ui::ImageFormat::kPng);
}

}  // namespace sim
