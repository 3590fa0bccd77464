#pragma once

#include <QRect>
#include <QTransform>

#include "pdfengine/page_geometry.h"

/// Where the points of one page land when it is shown, and back. Drawing, clicking and searching all go through this
/// one mapping, so they agree whatever the page's crop box and rotation and the rotation of the view.
class PageTransform {
public:
    /// The page, which must have a size, with its shown top left corner at (0, 0) and `scale` pixels to the point.
    PageTransform(const PdfPageInfo& page, int view_rotation, double scale);
    /// The page at its place in a layout.
    PageTransform(const PdfPageInfo& page, const PageRect& place);

    const QTransform& matrix() const { return m_matrix; }

    QRectF map(const PageBox& box) const;
    /// The same with each edge truncated to a whole pixel.
    QRect map_to_pixels(const PageBox& box) const;

    PagePoint unmap(QPointF point) const;

private:
    QTransform m_matrix;
};
