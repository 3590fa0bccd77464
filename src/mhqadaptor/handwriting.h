#pragma once

#include <QImage>

#include "MHQAdaptor.h"
#include "ink/ink.h"

struct Pen {
    QColor colour;
    int width;  ///< in hundredths of a pixel
};

/// What a person has written so far on one device.
class Handwriting {
public:
    Handwriting(MHQAdaptor::Device device, Pen pen);

    /// Takes one sample in the device's units. A hovering pen leaves no points.
    void add(int x, int y, int pressure);
    void clear() { m_points.clear(); }
    bool empty() const { return m_points.empty(); }

    /// A dot or a slip of the pen is not a signature.
    bool is_signature() const;

    const MHQAdaptor::Device& device() const { return m_device; }
    void paint(QPainter& painter) const { paint_ink(painter, m_points, m_style); }

    /// The picture and the evidence. With an `image_width` of 0 the picture has the size at which it was written.
    MHQAdaptor::Capture to_capture(int image_width) const;

private:
    QImage picture(int width) const;

    MHQAdaptor::Device m_device;
    Pen m_pen;
    InkStyle m_style;
    PenPoints m_points;
};
