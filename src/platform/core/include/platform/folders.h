#pragma once

#include "platform/file.h"

/// Where things live. A folder that cannot be had is given as the empty path.
namespace platform {

/// The file of the program or shared library that the calling code is part of.
Path module_path();

/// The folder of that file: where settings, resources and the libraries loaded by name lie.
Path program_folder();

/// $XDG_CONFIG_HOME/vemo, created with mode 0700.
Path config_folder();

/// $XDG_DATA_HOME and $XDG_STATE_HOME, with their usual defaults. Not created.
Path data_home();
Path state_home();

/// This user's own temporary folder, created with mode 0700. Fixed file names are safe in it.
Path temp_folder();

/// This user's folder for locks and sockets, below $XDG_RUNTIME_DIR when there is one. Created with mode 0700.
Path runtime_folder();

/// Creates the folder with mode 0700. Refuses one that is a link or belongs to another user.
Path make_private_folder(const Path& path);

}  // namespace platform
