/*
 * Builds the key pad's HID port, with input reports 3 and 4.
 */
#include "sim/key_pad.h"

namespace sim {

KeyPad::KeyPad(const std::string& name)
    : m_port(std::make_unique<HidPort>(
          name, HidFunction{0x0ED1, 0x7821, {{0x000C, 0x0001, 3, 1}, {0x000C, 0x0001, 4, 1}}})) {}

}  // namespace sim
