#pragma once

#include <QRect>

#include "time_settings.h"

/// Where things go in the picture. The signature is always at the top left.
struct TimeLayout {
    QSize canvas;
    QRect text;
};

/// The largest size of the picture's proportions that the box holds.
QSize fitted(QSize picture, QSize box);

/// The part of the target that is left to the signature.
QSize signature_box(QSize target, const TimeSettings& settings);

/// `text_length` counts narrow characters; a Chinese one is two.
TimeLayout lay_out(QSize signature, int text_length, const TimeSettings& settings);
