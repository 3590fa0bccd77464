#pragma once

#include <string>
#include <vector>

/// The last files that were opened, the latest first.
std::vector<std::string> recent_files();

void add_recent_file(const std::string& path);
