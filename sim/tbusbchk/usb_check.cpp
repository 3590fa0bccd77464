// Stands in for the outside USB check: it lists what the suite's own device seam sees.

#include <algorithm>

#include "TbUsbChk.h"
#include "devices/usb.h"

int32_t EnumUsbID(UsbIdEntry* entries) {
    const auto devices = platform::usb_devices();
    if (!entries || !devices)
        return 0;
    const auto count = std::min<size_t>(devices->size(), kUsbIdEntries);
    for (size_t i = 0; i < count; ++i)
        entries[i] = {(*devices)[i].vendor, (*devices)[i].product};
    return static_cast<int32_t>(count);
}
