#pragma once

#include <string>

#include "platform/bytes.h"

namespace sim {

/// A round red seal with a star and the name, as a transparent GIF. It needs no display.
Bytes draw_seal(const std::string& name);

}  // namespace sim
