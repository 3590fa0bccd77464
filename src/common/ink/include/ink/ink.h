#pragma once

#include <QColor>
#include <QRectF>
#include <span>

#include "common/pen_points.h"

class QPainter;

/// How handwriting is drawn: the same while it is written, in the signature's picture and when it is replayed.
struct InkStyle {
    QColor colour = Qt::black;
    /// Of a stroke under ordinary pressure, in the units of the points.
    double width = 4;
    int max_pressure = 1023;
};

/// The style for a pen `pen_width` hundredths of a unit wide on a surface 640 units wide, for a device of any width.
InkStyle ink_style(QColor colour, int pen_width, int device_width, int max_pressure);

/// Draws smooth strokes through the points, in their units. A stroke swells with pressure and thins with speed.
void paint_ink(QPainter& painter, std::span<const PenPoint> points, const InkStyle& style);

/// The area that the ink covers; empty when the pen never touched.
QRectF ink_bounds(std::span<const PenPoint> points, const InkStyle& style);
