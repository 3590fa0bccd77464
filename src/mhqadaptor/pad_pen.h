#pragma once

#include <thread>

#include "pen_source.h"
#include "platform/descriptor.h"
#include "ui/widget_port.h"

/// The secure signing pad. It shows the ink on its own screen and reports its pen and its three buttons while it is in
/// signing mode. Its library tells of each report by sending kPadReportMessage to a relay window of ours, which reads
/// the report at once and posts it on to the input window as kPadPenMessage: the library's reader thread waits for the
/// report to be read, not for it to be drawn. A watch on the USB bus tells the relay window when the pad is pulled out
/// (kPlugMessage).
class PadPen final : public PenSource {
public:
    static constexpr uint32_t kPadPenMessage = 1829;
    static constexpr uint32_t kPlugMessage = 1830;

    PadPen() = default;
    PadPen(const PadPen&) = delete;
    PadPen& operator=(const PadPen&) = delete;
    ~PadPen() override;

    /// Opens the pad, puts it into signing mode and starts its pen.
    bool start(PenTarget& target) override;
    MHQAdaptor::Device device() const override;
    const char* hint() const override { return "请在签名板上签名"; }
    void on_message(const platform::Message& message) override;
    /// Clearing clears the pad's screen too; an ending takes the pad out of signing mode and closes it.
    void on_button(SignButton button) override;

private:
    int64_t relay(const platform::Message& message);
    void watch_for_removal();
    void stop(int32_t end_type);

    PenTarget* m_target = nullptr;
    std::optional<ui::WidgetPort> m_relay;
    bool m_opened = false;
    bool m_signing = false;
    bool m_reading = false;
    uint16_t m_vendor = 0;
    uint16_t m_product = 0;
    int m_max_x = 0;
    int m_max_y = 0;
    int m_max_pressure = 0;

    platform::Waker m_stop_watching;
    std::thread m_watch;
};
