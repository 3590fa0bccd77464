#pragma once

#include "sim/authority.h"

namespace sim {

/// Files the device key of the attached signing pad with the authority, and gives the pad's serial number.
std::string register_attached_pad(const Authority& authority);

}  // namespace sim
