#pragma once

#include <string>

#include "platform/file.h"

// The reader family's folders and temporary files. Each function gives the empty path when it fails.

/// The folder of the program or library that calls it.
platform::Path get_module_folder();

/// "cfg.ini" in that folder.
platform::Path get_cfg_ini_path();

/// "vemo_mhq" in the user's data folder, created.
platform::Path get_app_data_folder();

/// The setting CachePath followed directly by "log", or "log" in the per-user data folder when the setting is empty.
/// No separator is added: "/srv/cache" gives "/srv/cachelog". Created.
platform::Path get_log_folder(const std::string& cache_path);

/// Reserves a fresh name in the user's temporary folder by creating an empty 0600 file.
platform::Path make_temp_file_name(std::string_view prefix = "vemo", std::string_view extension = "tmp");

/// The start of the name of a temporary file that holds a PDF sent as content rather than named by its path.
constexpr char kSentPdfPrefix[] = "MHQInterface";

/// A new 0600 file there that holds the bytes. No bytes make no file.
platform::Path write_temp_file(ByteView bytes, std::string_view prefix = "vemo", std::string_view extension = "tmp");
