#include "ink/ink.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kReferenceWidth = 640;
constexpr double kThinnest = 0.4;
constexpr double kThickest = 1.5;
/// How much of a new sample's width shows at once. The rest follows, which keeps edges calm.
constexpr double kWidthResponse = 0.3;
constexpr int kStepsPerCurve = 6;

struct Nib {
    QPointF position;
    double width;
};

Nib between(const Nib& a, const Nib& b, double t) {
    return {a.position + (b.position - a.position) * t, std::lerp(a.width, b.width, t)};
}

double wanted_width(const PenPoint& point, double distance, const InkStyle& style) {
    const double pressure = std::min(1.0, double(point.pressure) / std::max(style.max_pressure, 1));
    const double haste = std::min(1.0, distance / (6 * style.width));
    return style.width * std::clamp((0.6 + 1.1 * pressure) * (1 - 0.45 * haste), kThinnest, kThickest);
}

std::vector<Nib> nibs_of(std::span<const PenPoint> stroke, const InkStyle& style) {
    std::vector<Nib> nibs;
    for (const PenPoint& point : stroke) {
        const QPointF position(point.x, point.y);
        const double distance = nibs.empty() ? 0 : QLineF(nibs.back().position, position).length();
        const double width = wanted_width(point, distance, style);
        nibs.push_back({position, nibs.empty() ? width : std::lerp(nibs.back().width, width, kWidthResponse)});
    }
    return nibs;
}

/// Quadratic curves from the middle of each segment to the middle of the next, with the sample between as control.
void paint_stroke(QPainter& painter, const std::vector<Nib>& nibs, const QColor& colour) {
    Nib drawn = nibs.front();
    const auto draw_to = [&](const Nib& next) {
        painter.setPen(QPen(colour, next.width, Qt::SolidLine, Qt::RoundCap));
        if (next.position == drawn.position)
            painter.drawPoint(next.position);
        else
            painter.drawLine(drawn.position, next.position);
        drawn = next;
    };
    for (size_t i = 0; i + 1 < nibs.size(); ++i) {
        const Nib start = drawn;
        const Nib end = between(nibs[i], nibs[i + 1], 0.5);
        for (int step = 1; step <= kStepsPerCurve; ++step) {
            const double t = double(step) / kStepsPerCurve;
            draw_to(between(between(start, nibs[i], t), between(nibs[i], end, t), t));
        }
    }
    draw_to(nibs.back());
}

}  // namespace

InkStyle ink_style(QColor colour, int pen_width, int device_width, int max_pressure) {
    return {colour, std::clamp(pen_width / 100.0, 1.0, 20.0) * std::max(device_width, 1) / kReferenceWidth,
            max_pressure};
}

void paint_ink(QPainter& painter, std::span<const PenPoint> points, const InkStyle& style) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    while (!points.empty()) {
        const auto length = static_cast<size_t>(std::ranges::find(points, 0, &PenPoint::pressure) - points.begin());
        if (length > 0)
            paint_stroke(painter, nibs_of(points.first(length), style), style.colour);
        points = points.subspan(std::min(length + 1, points.size()));
    }
    painter.restore();
}

QRectF ink_bounds(std::span<const PenPoint> points, const InkStyle& style) {
    const double reach = style.width * kThickest / 2;
    QRectF bounds;
    for (const PenPoint& point : points) {
        if (point.pressure > 0)
            bounds |= QRectF(point.x - reach, point.y - reach, 2 * reach, 2 * reach);
    }
    return bounds;
}
