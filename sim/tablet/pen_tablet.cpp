/*
 * Plays a pen tablet as a HID port with a pen and a mouse function, plus a matching USB plug.
 * Commands from the host reach the on_feature callback, which records them and replies with input
 * reports through the same port. The callback and the tablet share one State under its mutex, and
 * its port pointer is set only while the tablet can answer.
 */
#include "sim/pen_tablet.h"

namespace sim {
namespace {

constexpr uint16_t kVendor = 0x0B57;
// Pen, key, information and acknowledgement reports all carry this id; the bytes after it tell
// them apart.
constexpr uint8_t kPenReport = 2;
constexpr uint8_t kCommandReport = 5;
constexpr uint8_t kMouseReport = 1;
constexpr uint8_t kIdentify = 0x88;

}  // namespace

PenTablet::PenTablet(uint16_t product_id) {
    // The first entry is the pen, the second the mouse. The sizes leave out the id byte: 7 makes
    // an 8-byte pen report and 2 a 3-byte command.
    HidFunction function{kVendor,
                         product_id,
                         {{0xFF0D, 1, kPenReport, 7, 0, 0, kCommandReport, 2}, {1, 2, kMouseReport, 4, 0, 0, 0, 0}}};
    // Captures the shared state and not the tablet, so the state lives as long as the callback
    // does.
    function.on_feature = [state = m_state](ByteView report) {
        const std::scoped_lock lock(state->mutex);
        // Recorded before any check, so commands() also shows malformed ones.
        state->commands.push_back(to_bytes(report));
        if (report.size() != 3 || report[0] != kCommandReport || report[2] != 0x70 || !state->port)
            return;
        const uint8_t command = report[1];
        if (command == kIdentify) {
            // The modes are independent: kNoAcknowledgements still identifies the tablet, and
            // kNoInformation still acknowledges commands.
            if (state->answers == Answers::kAll || state->answers == Answers::kNoAcknowledgements)
                state->port->send_input(information_report(true));
            else if (state->answers == Answers::kWrongInformation)
                state->port->send_input(information_report(false));
        } else if ((command == 0x11 || command == 0x22 || command == 0x33) &&
                   state->answers != Answers::kNoAcknowledgements) {
            state->port->send_input(acknowledgement_report(command));
        }
    };
    m_pen = std::make_unique<HidPort>("tablet", std::move(function));
    {
        // The port can exist only after it has been given the callback, so the pointer follows
        // here. A command arriving in between is recorded but not answered.
        const std::scoped_lock lock(m_state->mutex);
        m_state->port = m_pen.get();
    }
    m_plug = std::make_unique<UsbPlug>("tablet", kVendor, product_id);
}

// Undoes the setup in reverse. A command that arrives after the pointer is cleared finds no port
// to answer through, and the lock is released before the port itself is destroyed.
PenTablet::~PenTablet() {
    m_plug.reset();
    const std::scoped_lock lock(m_state->mutex);
    m_state->port = nullptr;
}

void PenTablet::answer(Answers answers) {
    const std::scoped_lock lock(m_state->mutex);
    m_state->answers = answers;
}

std::vector<Bytes> PenTablet::commands() const {
    const std::scoped_lock lock(m_state->mutex);
    return m_state->commands;
}

void PenTablet::press(uint8_t key) {
    m_pen->send_input(key_report(key));
}

// Numbers go low byte first: type 0xA1, x 0x0102, y 3 and pressure 16 give 02 A1 02 01 03 00 10
// 00.
Bytes PenTablet::pen_report(uint8_t type, uint16_t x, uint16_t y, uint16_t pressure) {
    Bytes report{kPenReport, type};
    append_le<uint16_t>(report, x);
    append_le<uint16_t>(report, y);
    append_le<uint16_t>(report, pressure);
    return report;
}

Bytes PenTablet::key_report(uint8_t key) {
    return {kPenReport, 0x55, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, key};
}

Bytes PenTablet::information_report(bool identified) {
    return {kPenReport, identified ? uint8_t{0x77} : uint8_t{0x88},
            0x00,       identified ? uint8_t{0x04} : uint8_t{0x03},
            0x00,       0x06,
            0x20,       0x26};
}

// Repeats the command in its fourth byte, so the host can tell which one is meant.
Bytes PenTablet::acknowledgement_report(uint8_t command) {
    return {kPenReport, 0x55, kCommandReport, command, 0x70, 0xFF, 0xFF, 0xFF};
}

void PenTablet::send_pen(uint8_t type, uint16_t x, uint16_t y, uint16_t pressure) {
    m_pen->send_input(pen_report(type, x, y, pressure));
}

}  // namespace sim
