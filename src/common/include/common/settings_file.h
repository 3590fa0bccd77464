#pragma once

#include <vector>

#include "platform/folders.h"

/// Where a file that names servers, keys or certificates is read from. The installation's lies in the program folder;
/// a file of the same name in the user's configuration folder takes its place.
platform::Path settings_file(std::string_view name, const platform::Path& program_folder = platform::program_folder());

/// The places whose sub-folders are the user's keys: each `KeyFolders` of the section [ZRQAppCOM] of "ZRQAppCOM.ini"
/// (relative to that file's folder), or else "vemo_keys" in the user's data folder.
std::vector<platform::Path> key_folder_places();
