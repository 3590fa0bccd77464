#pragma once

#include <QImage>

#include "time_settings.h"

/// The picture on white paper, scaled to the largest size of its proportions that the box holds.
QImage resampled(const QImage& picture, QSize box);

/// The signature with the time written over, below or beside it.
QImage with_time(const QImage& signature, const std::string& time, const TimeSettings& settings);

/// Turns what is lighter than the threshold white, and white transparent.
QImage finished(const QImage& picture, int threshold);
