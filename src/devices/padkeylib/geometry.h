#pragma once

#include "PadKeyLib.h"

/// Every pad has this screen and pen; the pad itself is not asked.
constexpr PadInfo kPadInfo{.xResolution = 240,
                           .yResolution = 128,
                           .xMin = 0,
                           .xMax = 6143,
                           .yMin = 0,
                           .yMax = 3071,
                           .pressureMin = 0,
                           .pressureMax = 1023};
