#pragma once

#include <cstdint>

// "InkDesk_CrashDump.dmp", in the user's own log folder, is a short text: the code, the signal and a backtrace.
// It holds no image of the memory, where passwords and keys are.

/// From now on a fatal signal writes the report before it takes its usual course.
void install_crash_filter();

/// Writes the report. Safe in a signal handler.
void crash_dump(uint32_t code, int signal_number);
