#pragma once

#include <QPointer>
#include <QRect>

#include "media_devices.h"
#include "platform/message_port.h"

class QLabel;

namespace media {

/// A rectangle of a caller's window, which shows the camera's picture in place of the photo dialog, and says when the
/// camera has closed. It draws on a label of its own laid over that rectangle, which goes with the window.
class HostTarget {
public:
    HostTarget() = default;
    HostTarget(const HostTarget&) = delete;
    HostTarget& operator=(const HostTarget&) = delete;
    ~HostTarget();

    /// False for a handle that names no window of this process; the rectangle is in the window's own pixels.
    bool set(platform::WindowHandle window, QRect area);
    /// Whether a window was set and is still there.
    bool present() const;

    /// The frame, scaled to the rectangle.
    void show(const Frame& frame);
    /// Black, with "VideoClosed" in white at the rectangle's top left.
    void show_closed();

private:
    QPointer<QLabel> m_label;
};

}  // namespace media
