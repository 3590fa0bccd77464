#pragma once

#include <string>
#include <vector>

// What start-up reads and writes in the user's key tree.

/// True when the first argument is "/inst", which does nothing, or "/uninst", which removes the reader's file type
/// and all that the reader remembers for this user.
bool install_switches(const std::vector<std::string>& arguments);

/// Keeps the time of the first start of each UTC day.
void record_start_day();
