#pragma once

#include <functional>

namespace eseal {

/// Runs work on the one thread of the process that owns the seal controls and their windows. The bridge host calls
/// controls from whichever of its threads took the request, and windows may be made on one thread only.
void run_on_seal_thread(const std::function<void()>& work);

}  // namespace eseal
