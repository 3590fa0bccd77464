#pragma once

#include <string_view>

/// The version of the suite, "major.minor.build.revision". All deliverables are built together and share it.
std::string_view get_file_version_text();
