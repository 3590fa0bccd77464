#pragma once

#include <optional>

/// A quick upward or downward stroke of the pen across a signing screen, which scrolls the document. A stroke counts
/// when it is more than twice as tall as it is wide and more than 30 pixels tall. Not thread-safe.
class PenSwipe {
public:
    enum Direction { kUp = 1, kDown = 2 };

    /// Takes one sample; at the pen-up that ends a swipe, gives its direction (kDown when it moved down the screen).
    std::optional<Direction> add(int x, int y, int pressure);

private:
    bool m_down = false;
    int m_first_y = 0;
    int m_last_y = 0;
    int m_left = 0;
    int m_right = 0;
    int m_top = 0;
    int m_bottom = 0;
};
