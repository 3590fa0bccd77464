#include "pdfengine/page_geometry.h"

#include <algorithm>
#include <cmath>

PageBox PageBox::widened() const {
    constexpr float kSlack = 0.001f;
    return {std::floor(left + kSlack), std::floor(bottom + kSlack), std::ceil(right - kSlack), std::ceil(top - kSlack)};
}

int truncated(double number) {
    constexpr double kLimit = 1 << 29;
    return std::isnan(number) ? 0 : static_cast<int>(std::clamp(number, -kLimit, kLimit));
}
