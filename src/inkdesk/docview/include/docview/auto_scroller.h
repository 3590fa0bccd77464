#pragma once

#include <QTimer>
#include <functional>

/// Moves a view down by itself. Going faster first shortens the interval, and then lengthens the step.
class AutoScroller {
public:
    explicit AutoScroller(std::function<void(int pixels)> scroll_down);

    void toggle();
    /// Both leave it running.
    void faster();
    void slower();

    bool running() const { return m_timer.isActive(); }
    int interval_ms() const { return m_timer.interval(); }
    int step() const { return m_step; }

private:
    int m_step = 1;
    QTimer m_timer;
};
