#include "platform/folders.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>

#include "platform/descriptor.h"

namespace platform {
namespace {

/// The base-directory rules say to ignore a relative value.
Path absolute_from_environment(const char* name) {
    const char* value = secure_getenv(name);
    return value && value[0] == '/' ? Path(value) : Path();
}

Path below(const Path& base, const Path& name) {
    return base.empty() ? Path() : base / name;
}

Path xdg_folder(const char* variable, const char* default_below_home) {
    const Path folder = absolute_from_environment(variable);
    return folder.empty() ? below(home_folder(), default_below_home) : folder;
}

}  // namespace

Path home_folder() {
    if (Path home = absolute_from_environment("HOME"); !home.empty())
        return home;
    passwd entry{};
    passwd* found = nullptr;
    std::array<char, 4096> strings{};
    getpwuid_r(geteuid(), &entry, strings.data(), strings.size(), &found);
    return found ? Path(found->pw_dir) : Path();
}

Path module_path() {
    static const char anchor = 0;
    Dl_info info{};
    link_map* module = nullptr;
    if (dladdr1(&anchor, &info, reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP) == 0)
        return {};
    std::error_code error;
    const bool is_program = module->l_name[0] == '\0';
    return is_program ? std::filesystem::read_symlink("/proc/self/exe", error)
                      : std::filesystem::absolute(module->l_name, error).lexically_normal();
}

Path program_folder() {
    return module_path().parent_path();
}

Path config_folder() {
    return make_private_folder(below(xdg_folder("XDG_CONFIG_HOME", ".config"), "vemo"));
}

Path data_home() {
    return xdg_folder("XDG_DATA_HOME", ".local/share");
}

Path state_home() {
    return xdg_folder("XDG_STATE_HOME", ".local/state");
}

namespace {

bool is_users_or_systems(const struct stat& status) {
    return status.st_uid == geteuid() || status.st_uid == 0;
}

/// Whether someone other than the user may write: everyone, or a group that is not the user's own.
bool others_may_write(const struct stat& status) {
    return (status.st_mode & S_IWOTH) != 0 || ((status.st_mode & S_IWGRP) != 0 && status.st_gid != getegid());
}

/// Whether nobody else can change where the absolute path leads: each folder on the way is this user's or the
/// system's, and others may not write it or its sticky bit keeps them from names that are not theirs; each name in it,
/// a link among them, is this user's or the system's.
bool leads_only_where_it_leads(const Path& path) {
    Path reached = path.root_path();
    for (const Path& name : path.relative_path()) {
        if (name.empty())
            continue;
        const Path next = reached / name;
        struct stat container {
        }, entry{};
        if (stat(reached.c_str(), &container) != 0 || lstat(next.c_str(), &entry) != 0 ||
            !is_users_or_systems(container) || !is_users_or_systems(entry) ||
            (others_may_write(container) && (container.st_mode & S_ISVTX) == 0))
            return false;
        reached = next;
    }
    return true;
}

/// A private folder of this user that the path names, made or not: a folder, not a link, of this user, mode 0700.
bool is_private_folder(const Path& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == geteuid() &&
           (status.st_mode & ACCESSPERMS) == S_IRWXU && is_users_own_folder(path);
}

/// $XDG_RUNTIME_DIR when it is what it should be: a private folder of this user, made for the user's session.
Path runtime_base() {
    const Path base = absolute_from_environment("XDG_RUNTIME_DIR");
    return !base.empty() && is_private_folder(base) ? base : Path();
}

/// Where the user's processes tell one another which fresh temporary folder they share.
Path temp_folder_record() {
    const Path state = xdg_folder("XDG_STATE_HOME", ".local/state");
    return state.empty() ? state : state / "vemo" / "temp-folder";
}

/// The fresh temporary folder of the user: the one that the record names while it is still a private folder of this
/// user, or else a new one, of a name that no one could have guessed and made first, which the record then names. The
/// record is locked meanwhile, so that two processes starting together make only one.
Path shared_fresh_folder() {
    const Path record = temp_folder_record();
    if (record.empty() || make_private_folder(record.parent_path()).empty())
        return {};
    const Descriptor file(open(record.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR));
    struct stat status {};
    if (!file || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid() ||
        TEMP_FAILURE_RETRY(flock(file.get(), LOCK_EX)) != 0)
        return {};
    std::string named(static_cast<size_t>(std::min<off_t>(status.st_size, PATH_MAX)), '\0');
    if (pread(file.get(), named.data(), named.size(), 0) != static_cast<ssize_t>(named.size()))
        named.clear();
    if (!named.empty() && named.front() == '/' && is_private_folder(named))
        return named;
    // $TMPDIR, or the system's when there is none or it is someone else's folder. (One that is not there, as when the
    // home it lay in has gone, gives no folder: a process that outlives its home would leave one in /tmp for good.)
    const Path given = absolute_from_environment("TMPDIR");
    struct stat place_status {};
    const bool foreign = !given.empty() && stat(given.c_str(), &place_status) == 0 && !is_users_own_folder(given);
    for (const Path& place : {given, given.empty() || foreign ? Path("/tmp") : Path()}) {
        if (place.empty())
            continue;
        std::string made = place / ("vemo-" + std::to_string(geteuid()) + "-XXXXXX");
        if (!mkdtemp(made.data()))
            continue;
        if (!is_private_folder(made)) {
            rmdir(made.c_str());
            continue;
        }
        if (ftruncate(file.get(), 0) != 0 ||
            pwrite(file.get(), made.data(), made.size(), 0) != static_cast<ssize_t>(made.size()))
            return {};
        return made;
    }
    return {};
}

}  // namespace

Path temp_folder() {
    if (const Path base = runtime_base(); !base.empty())
        return make_private_folder(base / "vemo" / "tmp");
    // Asked often: the record is read again only when the folder it named is no longer what it was.
    static std::mutex guard;
    static Path known;
    const std::lock_guard lock(guard);
    if (known.empty() || !is_private_folder(known))
        known = shared_fresh_folder();
    return known;
}

Path runtime_folder() {
    if (const Path base = runtime_base(); !base.empty())
        return make_private_folder(base / "vemo");
    return make_private_folder(below(temp_folder(), "run"));
}

Path make_private_folder(const Path& path) {
    if (path.empty() || !make_folders(path.parent_path()))
        return {};
    mkdir(path.c_str(), S_IRWXU);
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != geteuid() ||
        !is_users_own_folder(path))
        return {};
    if ((status.st_mode & ACCESSPERMS) != S_IRWXU && chmod(path.c_str(), S_IRWXU) != 0)
        return {};
    return path;
}

bool is_users_own_folder(const Path& folder, OthersMay others) {
    std::error_code error;
    Path existing = std::filesystem::absolute(folder, error).lexically_normal();
    if (error || folder.empty())
        return false;
    struct stat status {};
    while (stat(existing.c_str(), &status) != 0) {
        if (errno != ENOENT || existing == existing.root_path())
            return false;
        existing = existing.parent_path();
    }
    const bool shared_as_allowed =
        others == OthersMay::kAddTheirOwnNames && (status.st_mode & S_ISVTX) != 0 && (status.st_mode & S_IWOTH) == 0;
    if (!S_ISDIR(status.st_mode) || !is_users_or_systems(status) || (others_may_write(status) && !shared_as_allowed))
        return false;
    // The folder itself is not enough: a link or a folder on the way that someone else may change would let them
    // lead its path to a folder of their own.
    const Path real = std::filesystem::canonical(existing, error);
    return !error && leads_only_where_it_leads(existing) && leads_only_where_it_leads(real);
}

}  // namespace platform
