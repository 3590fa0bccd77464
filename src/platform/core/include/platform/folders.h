#pragma once

#include "platform/file.h"

/// Where things live. A folder that cannot be had is given as the empty path.
namespace platform {

/// The file of the program or shared library that the calling code is part of.
Path module_path();

/// The folder of that file: where settings, resources and the libraries loaded by name lie.
Path program_folder();

/// The user's home: $HOME when it is absolute, else the home that the user database gives.
Path home_folder();

/// $XDG_CONFIG_HOME/vemo, created with mode 0700.
Path config_folder();

/// $XDG_DATA_HOME and $XDG_STATE_HOME, with their usual defaults. Not created.
Path data_home();
Path state_home();

/// This user's own temporary folder, created with mode 0700, the same for every process of the user. Fixed file names
/// are safe in it. It lies below $XDG_RUNTIME_DIR when that is a private folder of this user; otherwise it is a folder
/// of a fresh name in $TMPDIR or /tmp, made by the first process that needs it and named to the others in the user's
/// state folder. A folder that someone else made first, at a name anyone could guess, is never used.
Path temp_folder();

/// This user's folder for locks and sockets: below $XDG_RUNTIME_DIR, or else below the temporary folder. Created with
/// mode 0700.
Path runtime_folder();

/// Creates the folder with mode 0700. Refuses one that is a link, belongs to another user, or lies where someone
/// else may change what its path leads to.
Path make_private_folder(const Path& path);

/// What others may do in a folder that is still the user's own.
enum class OthersMay {
    kNothing,
    /// Its group may add names of their own, which its sticky bit keeps from one another: a folder where the members
    /// of a group leave sockets for the user's service.
    kAddTheirOwnNames,
};

/// Whether the folder is this user's own: no one but this user, and the system, can change what it holds or where
/// its path leads. The folder and each folder on the way to it, by its name and by its real path, belong to this user
/// or to root; no one else may write the folder, and a folder on the way may let others write only when its sticky
/// bit keeps them from names that are not theirs; each name on the way, a link among them, is this user's or
/// root's. A folder that is not there yet is judged by the nearest one above it that is. The one rule for it: every
/// part of the suite that asks whether it may write into a folder, or trust what it finds there, asks this.
bool is_users_own_folder(const Path& folder, OthersMay others = OthersMay::kNothing);

}  // namespace platform
