#pragma once

#include <QVariantAnimation>
#include <QWidget>

#include "ink/ink.h"

/// Writes a signature again as it was written: once when it is shown, and again at every click.
class HandwritingReplay final : public QWidget {
public:
    HandwritingReplay(const PenPoints& points, InkStyle style, int points_per_second);

private:
    void restart();

    void showEvent(QShowEvent*) override { restart(); }
    void mousePressEvent(QMouseEvent*) override { restart(); }
    void paintEvent(QPaintEvent*) override;

    PenPoints m_points;
    InkStyle m_style;
    QRectF m_bounds;
    /// Counts the points that are on paper.
    QVariantAnimation m_progress;
};
