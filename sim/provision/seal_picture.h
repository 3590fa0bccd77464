#pragma once

#include <string>

#include "platform/bytes.h"

namespace sim {

/// A round red seal with a star and the name, as a transparent GIF. It needs no display.
Bytes draw_seal(const std::string& name);

/// The same as a PNG with smooth edges, in the size that a seal has in an office document: 42 mm at 96 dpi.
Bytes draw_office_seal(const std::string& name);

}  // namespace sim
