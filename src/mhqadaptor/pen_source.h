#pragma once

#include <QPointF>
#include <memory>
#include <optional>

#include "MHQAdaptor.h"
#include "common/sign_input.h"

/// What a pen source can do to the input window.
class PenTarget {
public:
    virtual ~PenTarget() = default;

    /// Where the device's library should send its messages.
    virtual platform::WindowHandle handle() const = 0;
    /// A sample in the device's units.
    virtual void add_point(int x, int y, int pressure) = 0;
    /// A sample at a place on the screen.
    virtual void add_screen_point(QPointF position, int pressure) = 0;
    virtual void press(SignButton button) = 0;
    /// Ends the capture, because the device has gone.
    virtual void lose_device() = 0;
};

/// One kind of handwriting device, as the capture dialog sees it. Every call comes on the UI thread.
class PenSource {
public:
    /// The source for that kind; null when the kind is no handwriting device.
    static std::unique_ptr<PenSource> of_kind(DeviceKind kind, platform::WindowHandle frame);

    virtual ~PenSource() = default;

    /// Starts delivering to the target. False when the device cannot be used.
    virtual bool start(PenTarget& target) = 0;
    /// Known once `start` has succeeded.
    virtual MHQAdaptor::Device device() const = 0;

    /// Whether the mouse, a finger or a stylus on the input window writes.
    virtual bool uses_pointer() const { return false; }
    /// Shown on the input window until there is ink, in UTF-8.
    virtual const char* hint() const { return "请在此处签名"; }

    /// A message that has reached the input window.
    virtual void on_message(const platform::Message&) {}

    /// The person has cleared the writing, or has ended the capture with kOk or kCancel.
    virtual void on_button(SignButton) {}
};

/// Tells the frame something about the capture.
void tell_frame(platform::WindowHandle frame, SignInput what, int64_t value);
