#pragma once

#include <memory>

#include "keycore/link.h"
#include "keycore/relay_message.h"

namespace keycore {

/// A running service connects at once; this is for one that has gone.
constexpr std::chrono::seconds kServicePatience{5};

/// Has the service of a pipe open a device. Null when it cannot, or has not come by the deadline.
/// The link has the service close the device when it goes away.
std::unique_ptr<Link> PIPE_OpenUDisk(std::string_view pipe_name, uint32_t device_number, platform::Deadline deadline);

}  // namespace keycore
