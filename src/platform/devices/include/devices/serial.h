#pragma once

#include <string>

namespace platform {

/// The device file of serial port COM`number`: /dev/ttyS`number - 1`, or, with simulated devices, the link
/// "COM`number`" in their folder. Empty for a number below 1.
std::string serial_port_path(int number);

}  // namespace platform
