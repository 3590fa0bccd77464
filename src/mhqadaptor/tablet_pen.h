#pragma once

#include <memory>

#include "PlugWatch.h"
#include "TabletBridge.h"
#include "pen_source.h"
#include "platform/library.h"

/// The USB pen tablet, through its library: one packet for each of its messages, and its OK and CANCEL keys. A tablet
/// that is pulled out ends the capture.
class TabletPen final : public PenSource {
public:
    bool start(PenTarget& target) override;
    MHQAdaptor::Device device() const override;
    void on_message(const platform::Message& message) override;
    void on_button(SignButton button) override;

private:
    platform::Library m_library;
    decltype(&TBInit) m_init = nullptr;
    decltype(&TBPacketsGet) m_packets_get = nullptr;
    decltype(&TBClearSig) m_clear = nullptr;
    decltype(&TBGetStatus) m_status = nullptr;
    decltype(&TBClose) m_close = nullptr;

    std::unique_ptr<PlugWatch> m_plugging;
    PenTarget* m_target = nullptr;
    PenDeviceInfo m_info{};
    uint32_t m_message = 0;
};
