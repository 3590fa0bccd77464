#pragma once

#include "platform/folders.h"

/// Where a file that names servers, keys or certificates is read from. The installation's lies in the program folder;
/// a file of the same name in the user's configuration folder takes its place.
platform::Path settings_file(std::string_view name, const platform::Path& program_folder = platform::program_folder());
