#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "sim/device_bus.h"

namespace sim {

/// A USB pen tablet with a signing area and the keys OK and CANCEL, at the level of its HID reports: 8-byte input
/// reports with id 2, 3-byte feature reports (commands) with id 5. It answers commands as the tablet does, unless told
/// otherwise. Beside its pen function it offers a mouse function, which the host must leave alone.
class PenTablet {
public:
    enum class Answers { kAll, kNoInformation, kWrongInformation, kNoAcknowledgements };

    explicit PenTablet(uint16_t product_id = 0x8420);
    ~PenTablet();

    void answer(Answers answers);
    /// The commands it has got, each as its three bytes.
    std::vector<Bytes> commands() const;
    /// Whether somebody has the pen function open.
    bool opened() const { return m_pen->readers() > 0; }

    void touch(uint16_t x, uint16_t y, uint16_t pressure) { send_pen(0xA1, x, y, pressure); }
    void hover(uint16_t x, uint16_t y) { send_pen(0xA0, x, y, 0); }
    void reset(uint16_t x, uint16_t y) { send_pen(0xB0, x, y, 0); }
    /// 0xFF is OK, 0x00 CANCEL.
    void press(uint8_t key);
    /// Any input report, id first.
    void send(ByteView report) { m_pen->send_input(report); }

    /// The input reports that it sends, id first: a pen report of a type (0xA1 touch, 0xA0 hover, 0xB0 reset), a key,
    /// its information (as an identified tablet gives it, or not), and its acknowledgement of a command.
    static Bytes pen_report(uint8_t type, uint16_t x, uint16_t y, uint16_t pressure);
    static Bytes key_report(uint8_t key);
    static Bytes information_report(bool identified);
    static Bytes acknowledgement_report(uint8_t command);

private:
    struct State {
        std::mutex mutex;
        std::vector<Bytes> commands;
        Answers answers = Answers::kAll;
        HidPort* port = nullptr;
    };

    void send_pen(uint8_t type, uint16_t x, uint16_t y, uint16_t pressure);

    std::shared_ptr<State> m_state = std::make_shared<State>();
    std::unique_ptr<HidPort> m_pen;
    std::unique_ptr<UsbPlug> m_plug;
};

}  // namespace sim
