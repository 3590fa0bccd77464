/*
 * Calls the scroll function with the current step at each timeout of a timer, so speed is the
 * interval and the step together.
 */
#include "docview/auto_scroller.h"

namespace {

constexpr int kFirstIntervalMs = 150;
constexpr int kIntervalStepMs = 50;

}  // namespace

AutoScroller::AutoScroller(std::function<void(int)> scroll_down) {
    m_timer.setInterval(kFirstIntervalMs);
    m_timer.callOnTimeout([this, scroll = std::move(scroll_down)] { scroll(m_step); });
}

void AutoScroller::toggle() {
    if (running())
        m_timer.stop();
    else
        m_timer.start();
}

void AutoScroller::faster() {
    // From 150 ms this goes to 100 and then 50; from there the step grows to 2, 3 and on. slower()
    // undoes the step first.
    if (interval_ms() > kIntervalStepMs)
        m_timer.setInterval(interval_ms() - kIntervalStepMs);
    else
        ++m_step;
    m_timer.start();
}

void AutoScroller::slower() {
    if (m_step > 1)
        --m_step;
    else
        m_timer.setInterval(interval_ms() + kIntervalStepMs);
    m_timer.start();
}
