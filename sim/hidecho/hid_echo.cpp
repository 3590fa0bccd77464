/*
 * Records the output reports that a simulated HID device gets and echoes them as input reports.
 * The callback and the object share one state under a mutex, and the port pointer in it tells the
 * callback whether it may still send.
 */
#include "sim/hid_echo.h"

namespace sim {

HidEcho::HidEcho(const std::string& name, uint16_t vendor_id, uint16_t product_id, uint8_t report_id,
                 uint8_t input_size, uint8_t output_size) {
    HidFunction function{vendor_id, product_id, {{0xFF00, 1, report_id, input_size, report_id, output_size}}};
    // Captures the shared state and not `this`, so the callback never reaches into a destroyed
    // HidEcho.
    function.on_output = [state = m_state, report_id, input_size](ByteView report) {
        const std::scoped_lock lock(state->mutex);
        state->outputs.push_back(to_bytes(report));
        if (state->quiet || !state->port)
            return;
        // The first byte is the report id and is not echoed as data. With an input size of 8, a
        // report of 1 + 3 bytes comes back as those 3 and five zeros, led by the id if that is not
        // 0.
        Bytes echo(report.begin() + 1, report.end());
        echo.resize(input_size, 0);
        if (report_id != 0)
            echo.insert(echo.begin(), report_id);
        state->port->send_input(echo);
    };
    m_port = std::make_unique<HidPort>(name, std::move(function));
    // A report that arrives before this point is kept but not echoed.
    const std::scoped_lock lock(m_state->mutex);
    m_state->port = m_port.get();
}

HidEcho::~HidEcho() {
    const std::scoped_lock lock(m_state->mutex);
    m_state->port = nullptr;
}

std::vector<Bytes> HidEcho::outputs() const {
    const std::scoped_lock lock(m_state->mutex);
    return m_state->outputs;
}

void HidEcho::keep_quiet(bool quiet) {
    const std::scoped_lock lock(m_state->mutex);
    m_state->quiet = quiet;
}

}  // namespace sim
