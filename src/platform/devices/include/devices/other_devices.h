#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"

namespace platform {

/// A simulated device beside the USB bus, such as a camera or a microphone, with the fields of its label.
struct SimulatedDevice {
    std::string name;
    Path folder;  ///< where the files that it offers lie, as "NAME.*"
    std::map<std::string, std::string> fields;

    std::string text(const std::string& field) const;
    long number(const std::string& field) const;  ///< decimal
};

/// The simulated devices of one kind ("camera", "microphone"), in the order of their names; nothing when the suite
/// is not given simulated devices, so that the caller turns to the real ones.
std::optional<std::vector<SimulatedDevice>> simulated_devices(const std::string& kind);

}  // namespace platform
