#include "pdfengine/page_transform.h"

PageTransform::PageTransform(const PdfPageInfo& page, int view_rotation, double scale) {
    const QTransform turned = QTransform::fromScale(scale, -scale) * QTransform().rotate(page.rotation + view_rotation);
    const QRectF shown = turned.mapRect(QRectF(page.origin.x, page.origin.y, page.width, page.height));
    m_matrix = turned * QTransform::fromTranslate(-shown.left(), -shown.top());
}

PageTransform::PageTransform(const PdfPageInfo& page, const PageRect& place)
    : PageTransform(
          page, place.rotation,
          static_cast<double>(place.width()) / (page.lies_sideways(place.rotation) ? page.height : page.width)) {
    m_matrix *= QTransform::fromTranslate(place.left, place.top);
}

QRectF PageTransform::map(const PageBox& box) const {
    return m_matrix.mapRect(QRectF(QPointF(box.left, box.bottom), QPointF(box.right, box.top)).normalized());
}

QRect PageTransform::map_to_pixels(const PageBox& box) const {
    // An edge that is meant to be whole must not fall a pixel short through a rounding error.
    const QRectF exact = map(box).translated(1e-6, 1e-6);
    return {QPoint(truncated(exact.left()), truncated(exact.top())),
            QPoint(truncated(exact.right()) - 1, truncated(exact.bottom()) - 1)};
}

PagePoint PageTransform::unmap(QPointF point) const {
    const QPointF on_page = m_matrix.inverted().map(point);
    return {static_cast<float>(on_page.x()), static_cast<float>(on_page.y())};
}
