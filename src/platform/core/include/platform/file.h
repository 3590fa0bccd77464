#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>

#include "platform/bytes.h"
#include "platform/descriptor.h"

namespace platform {

using Path = std::filesystem::path;

/// Nothing when the path is not a regular file that can be read to its end.
std::optional<Bytes> read_file(const Path& path);

enum class Access {
    kOwnerOnly,  ///< 0600
    kUsual,      ///< as the file that is replaced, or as the umask allows for a new one
};

/// Builds the new content of a file beside it and renames it into place: a reader, and a crash, see the old file or
/// the new one. Dropping the writer without a successful `commit` leaves nothing behind.
/// The draft lies beside the named path and is renamed onto that path itself: a symbolic link there is replaced, and
/// what it points to is never written. A file that the user may not write is not replaced, and a device is written
/// directly.
class AtomicWriter {
public:
    AtomicWriter(const Path& target, Access access);
    AtomicWriter(const AtomicWriter&) = delete;
    AtomicWriter& operator=(const AtomicWriter&) = delete;
    ~AtomicWriter();

    /// A failure is remembered and reported by `commit`.
    void write(ByteView bytes);
    /// Appends `size` bytes of another file from `offset` on, copied by the kernel where it can.
    void copy_from(int descriptor, int64_t offset, int64_t size);
    [[nodiscard]] bool commit();

private:
    Path m_target;
    Path m_draft;
    Descriptor m_file;
};

/// The whole file in one go, through an AtomicWriter.
[[nodiscard]] bool replace_file(const Path& path, ByteView bytes, Access access = Access::kUsual);
[[nodiscard]] bool copy_file(const Path& from, const Path& to, Access access = Access::kUsual);

/// Creates a new 0600 file holding `bytes`, named by the prefix, random characters and the suffix.
std::optional<Path> create_unique_file(const Path& folder, std::string_view prefix, std::string_view suffix,
                                       ByteView bytes = {});

/// Opens a 0600 file for appending, creating it if need be. A symbolic link is refused.
Descriptor open_log_file(const Path& path);

/// These never throw. `remove_file` is true when the file was there and is gone.
bool file_exists(const Path& path);
bool remove_file(const Path& path);
bool make_folders(const Path& path);

/// Whether outside text may be used as a file name: it is not empty and cannot lead into another folder.
bool is_one_path_component(std::string_view name);

/// Deletes a file, or a folder with all that is in it, at the end of a scope.
class ScopedPath {
public:
    ScopedPath() = default;
    explicit ScopedPath(Path path) : m_path(std::move(path)) {}
    ScopedPath(ScopedPath&& other) noexcept : m_path(other.release()) {}
    ScopedPath& operator=(ScopedPath other) noexcept {
        m_path.swap(other.m_path);
        return *this;
    }
    ~ScopedPath();

    const Path& path() const { return m_path; }
    Path release() { return std::exchange(m_path, {}); }

private:
    Path m_path;
};

}  // namespace platform
