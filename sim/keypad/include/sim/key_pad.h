#pragma once

#include <memory>
#include <string>

#include "sim/device_bus.h"

namespace sim {

/// The key pad beside a signing screen: a HID consumer control whose input report 3 carries one bit for each key.
class KeyPad {
public:
    /// A second one needs a name of its own.
    explicit KeyPad(const std::string& name = "keypad");

    /// The keys now held; 0 releases them all.
    void hold(uint8_t keys) { m_port->send_input(report(keys)); }
    /// The input report that says which keys are held.
    static Bytes report(uint8_t keys) { return {3, keys}; }
    /// Any input report, id first.
    void send(ByteView report) { m_port->send_input(report); }
    /// How many have it open.
    size_t readers() const { return m_port->readers(); }
    bool opened() const { return readers() > 0; }

private:
    std::unique_ptr<HidPort> m_port;
};

}  // namespace sim
