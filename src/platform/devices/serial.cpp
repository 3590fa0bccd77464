#include "devices/serial.h"

#include <cstdlib>

#include "devices/usb.h"
#include "platform/file.h"
#include "platform/text.h"

namespace platform {

std::string serial_port_path(int number) {
    if (number < 1)
        return {};
    const char* folder = secure_getenv(kSimulatedDevicesVariable);
    if (folder && *folder)
        return (Path(folder) / formatted("COM%d", number)).string();
    return formatted("/dev/ttyS%d", number - 1);
}

}  // namespace platform
