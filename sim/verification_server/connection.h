#pragma once

#include "platform/descriptor.h"
#include "script.h"
#include "service.h"

namespace sim {

/// Answers requests until the client leaves or sends something that is no package. Prints a line for each.
void serve_connection(const platform::Descriptor& socket, const Service& service, Script& script);

}  // namespace sim
