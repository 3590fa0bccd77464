#pragma once

#include <QWidget>
#include <functional>

#include "handwriting.h"
#include "pen_source.h"
#include "ui/widget_port.h"

class QSinglePointEvent;

/// The handwriting input window: it shows the ink, and receives the pen's points and the device's buttons.
class CHWInput final : public QWidget, private PenTarget {
public:
    struct Events {
        std::function<void()> on_written;
        std::function<void(SignButton)> on_button;
        std::function<void()> on_device_lost;
    };

    CHWInput(PenSource& source, platform::WindowHandle frame, Events events);

    /// Registers with the frame and starts the device. False when the device cannot be used.
    bool begin(const Pen& pen);
    /// Tells the device and the frame how the capture has ended.
    void end(SignButton how);

    void clear();
    /// Exists once `begin` has succeeded.
    const Handwriting& handwriting() const { return *m_handwriting; }

private:
    platform::WindowHandle handle() const override { return m_port.handle(); }
    void add_point(int x, int y, int pressure) override;
    void add_screen_point(QPointF position, int pressure) override;
    void press(SignButton button) override { m_events.on_button(button); }
    void lose_device() override { m_events.on_device_lost(); }

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void add_pointer_sample(const QSinglePointEvent& event);
    int64_t on_message(const platform::Message& message);

    /// From the device's units to this window's pixels.
    QTransform device_to_window() const;

    PenSource& m_source;
    platform::WindowHandle m_frame;
    Events m_events;
    std::optional<Handwriting> m_handwriting;
    ui::WidgetPort m_port;
};
