#include "devices/other_devices.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cstdlib>

#include "devices/usb.h"
#include "platform/descriptor.h"
#include "platform/text.h"

namespace platform {

std::string SimulatedDevice::text(const std::string& field) const {
    const auto found = fields.find(field);
    return found == fields.end() ? "" : found->second;
}

long SimulatedDevice::number(const std::string& field) const {
    return std::strtol(text(field).c_str(), nullptr, 10);
}

std::optional<std::vector<SimulatedDevice>> simulated_devices(const std::string& kind) {
    const char* named = secure_getenv(kSimulatedDevicesVariable);
    if (!named || !*named)
        return std::nullopt;
    const Path folder(named);
    std::vector<SimulatedDevice> devices;
    std::error_code error;
    for (std::filesystem::directory_iterator file(folder, error), end; !error && file != end; file.increment(error)) {
        if (file->path().extension() != "." + kind)
            continue;
        // A simulator keeps its label locked, so one that was killed counts as unplugged.
        const Descriptor probe(open(file->path().c_str(), O_RDONLY | O_CLOEXEC));
        const auto content =
            probe && flock(probe.get(), LOCK_SH | LOCK_NB) != 0 ? read_file(file->path()) : std::nullopt;
        if (!content)
            continue;
        SimulatedDevice device{file->path().stem().string(), folder, {}};
        for (const std::string& line : split(as_text(*content), "\n"))
            if (const size_t equals = line.find('='); equals != std::string::npos)
                device.fields[line.substr(0, equals)] = line.substr(equals + 1);
        devices.push_back(std::move(device));
    }
    std::sort(devices.begin(), devices.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return devices;
}

}  // namespace platform
