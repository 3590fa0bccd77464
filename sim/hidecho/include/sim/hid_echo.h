#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "sim/device_bus.h"

namespace sim {

/// A HID device that keeps every output report it gets and sends each back as an input report of its own size
/// (cut or filled up with zeros). Its reports are numbered when `report_id` is not 0.
class HidEcho {
public:
    HidEcho(const std::string& name, uint16_t vendor_id, uint16_t product_id, uint8_t report_id, uint8_t input_size,
            uint8_t output_size);
    ~HidEcho();

    /// The output reports so far, each with its id first.
    std::vector<Bytes> outputs() const;
    /// Stops echoing; reports are still kept.
    void keep_quiet(bool quiet);
    /// Sends one input report of its own, id first where reports are numbered.
    void send(ByteView report) { m_port->send_input(report); }

private:
    struct State {
        std::mutex mutex;
        std::vector<Bytes> outputs;
        bool quiet = false;
        HidPort* port = nullptr;
    };

    std::shared_ptr<State> m_state = std::make_shared<State>();
    std::unique_ptr<HidPort> m_port;
};

}  // namespace sim
