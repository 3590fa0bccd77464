#include "handwriting_replay.h"

#include <QPainter>
#include <algorithm>

namespace {

constexpr int64_t kLongestReplayMs = 5000;
constexpr size_t kMostPoints = 4000;
constexpr double kMargin = 2;
/// In pixels: a large signature would otherwise shrink to hairlines.
constexpr double kThinnestInk = 1.3;

}  // namespace

HandwritingReplay::HandwritingReplay(const PenPoints& points, InkStyle style, int points_per_second)
    : m_points(thinned(points, kMostPoints)), m_style(style), m_bounds(ink_bounds(m_points, style)) {
    m_progress.setStartValue(0);
    m_progress.setEndValue(static_cast<int>(m_points.size()));
    m_progress.setDuration(static_cast<int>(std::min(1000 * std::ssize(points) / points_per_second, kLongestReplayMs)));
    connect(&m_progress, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void HandwritingReplay::restart() {
    m_progress.stop();
    m_progress.start();
}

void HandwritingReplay::paintEvent(QPaintEvent*) {
    if (m_bounds.isEmpty())
        return;
    const double scale =
        std::min((width() - 2 * kMargin) / m_bounds.width(), (height() - 2 * kMargin) / m_bounds.height());
    InkStyle style = m_style;
    style.width = std::max(style.width, kThinnestInk / scale);

    QPainter painter(this);
    painter.translate(QRectF(rect()).center());
    painter.scale(scale, scale);
    painter.translate(-m_bounds.center());
    paint_ink(painter, std::span(m_points).first(m_progress.currentValue().toUInt()), style);
}
