/*
 * Prints a formatted message to standard error if VEMO_DEBUG is set, whatever its value.
 */
#include "platform/debug_output.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace platform {

void debug_output(const char* format, ...) {
    // In a set-user-ID program secure_getenv finds nothing, so no output appears.
    if (!secure_getenv("VEMO_DEBUG"))
        return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
}

}  // namespace platform
