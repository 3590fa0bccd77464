#pragma once

namespace platform {

/// Diagnostics for a developer who is watching: printed on standard error when VEMO_DEBUG is set, else dropped.
void debug_output(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform
