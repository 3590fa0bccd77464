#include "screens/pen_swipe.h"

#include <algorithm>

namespace {

/// Lighter touches are the pen resting or lifting.
constexpr int kLeastPressure = 2;
constexpr int kLeastHeight = 30;
constexpr int kLeastSteepness = 2;

}  // namespace

std::optional<PenSwipe::Direction> PenSwipe::add(int x, int y, int pressure) {
    if (pressure >= kLeastPressure) {
        if (!m_down) {
            m_down = true;
            m_first_y = y;
            m_left = m_right = x;
            m_top = m_bottom = y;
        }
        m_last_y = y;
        m_left = std::min(m_left, x);
        m_right = std::max(m_right, x);
        m_top = std::min(m_top, y);
        m_bottom = std::max(m_bottom, y);
        return std::nullopt;
    }
    if (!m_down)
        return std::nullopt;
    m_down = false;
    const int height = m_bottom - m_top;
    const int width = std::max(m_right - m_left, 1);
    if (height / width <= kLeastSteepness || height <= kLeastHeight)
        return std::nullopt;
    return m_first_y < m_last_y ? kDown : kUp;
}
