#pragma once

#include "pen_source.h"

/// Writing directly on the input window. On an ordinary screen the pointer writes; on a signing screen the frame reads
/// the pen and passes its points on.
class ScreenPen final : public PenSource {
public:
    ScreenPen(DeviceKind kind, platform::WindowHandle frame) : m_kind(kind), m_frame(frame) {}

    bool start(PenTarget& target) override;
    MHQAdaptor::Device device() const override;
    bool uses_pointer() const override { return !is_driven_screen(m_kind); }
    void on_message(const platform::Message& message) override;

private:
    DeviceKind m_kind;
    platform::WindowHandle m_frame;
    PenTarget* m_target = nullptr;
    int m_max_pressure = 1023;
};
