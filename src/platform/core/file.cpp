/*
 * Reads whole files and writes new ones so that a half-written result does not take the place of
 * the old content. An AtomicWriter picks its output when it is constructed, either a draft beside
 * the target or an existing device opened directly. Its write and copy steps then append to that
 * one descriptor, and the first failure empties it, so later steps do nothing and the commit
 * returns false. A draft path still set at destruction marks unfinished work and is deleted.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

namespace platform {
namespace {

constexpr mode_t kOwnerOnlyMode = 0600;
constexpr mode_t kUsualMode = 0666;

struct NewFile {
    Path path;
    Descriptor file;
};

// O_EXCL makes the open fail on a name that is taken, even by a dangling link, and only that
// failure draws a new name. Six random bytes give twelve hex digits, so "." and ".part" enclose
// twelve characters.
NewFile create_exclusively(const Path& folder, std::string_view prefix, std::string_view suffix, mode_t mode) {
    for (;;) {
        std::array<uint8_t, 6> random{};
        if (getrandom(random.data(), random.size(), 0) < 0)
            return {};
        Path path = folder / (std::string(prefix) + to_hex(random) + std::string(suffix));
        Descriptor file(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (file)
            return {std::move(path), std::move(file)};
        if (errno != EEXIST)
            return {};
    }
}

}  // namespace

std::optional<Bytes> read_file(const Path& path) {
    // O_NONBLOCK: opening a FIFO would otherwise wait for a writer.
    const Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    if (!file || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;

    // The size is only a hint: the file may be growing, and those in /proc and /sys report none.
    Bytes bytes(static_cast<size_t>(status.st_size) + 1);
    size_t size = 0;
    // The buffer must have room before each read, since a read of zero bytes returns 0 and would
    // pass for the end. A 100-byte file gets 101 bytes: one read fills 100, the next returns 0 and
    // nothing grows.
    while (const ssize_t got = TEMP_FAILURE_RETRY(read(file.get(), bytes.data() + size, bytes.size() - size))) {
        if (got < 0)
            return std::nullopt;
        size += static_cast<size_t>(got);
        if (size == bytes.size())
            bytes.resize(2 * size + 4096);
    }
    bytes.resize(size);
    return bytes;
}

AtomicWriter::AtomicWriter(const Path& target, Access access) : m_target(target) {
    if (target.empty())
        return;

    // The named path itself is looked at, and later replaced: a link there is replaced, never followed, so that
    // whoever may write the folder cannot send the content to a file of their choosing.
    struct stat old {};
    const bool exists = lstat(m_target.c_str(), &old) == 0;
    const bool replaces_file = exists && S_ISREG(old.st_mode);
    if (exists && !replaces_file && !S_ISLNK(old.st_mode)) {
        m_file = Descriptor(open(m_target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
        return;
    }
    // A rename needs write permission on the folder only, so without this test a read-only file
    // would be replaced.
    if (replaces_file && ::access(m_target.c_str(), W_OK) != 0)
        return;

    const bool as_umask_allows = access == Access::kUsual && !replaces_file;
    const Path folder = m_target.has_parent_path() ? m_target.parent_path() : Path(".");
    NewFile draft = create_exclusively(folder, ".", ".part", as_umask_allows ? kUsualMode : kOwnerOnlyMode);
    m_draft = std::move(draft.path);
    m_file = std::move(draft.file);
    // The draft starts as 0600 and takes the old file's permission bits here, which the umask does
    // not reduce as it would at creation.
    if (m_file && replaces_file && access == Access::kUsual)
        fchmod(m_file.get(), old.st_mode & ACCESSPERMS);
}

AtomicWriter::~AtomicWriter() {
    if (!m_draft.empty())
        remove_file(m_draft);
}

void AtomicWriter::write(ByteView bytes) {
    if (m_file && write_all(m_file.get(), bytes) != IoResult::kDone)
        m_file = {};
}

void AtomicWriter::copy_from(int descriptor, int64_t offset, int64_t size) {
    constexpr size_t kPieceSize = 1 << 20;
    std::vector<uint8_t> buffer;
    while (m_file && size > 0) {
        // The kernel advances this copy, while the real offset moves only after a piece has
        // succeeded. The output uses its own file position, so both ways of copying can alternate.
        loff_t from = offset;
        ssize_t copied = copy_file_range(descriptor, &from, m_file.get(), nullptr, static_cast<size_t>(size), 0);
        if (copied <= 0 &&
            (copied == 0 || errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
            // Across file systems on older kernels, or a source that the kernel cannot copy from: by hand.
            buffer.resize(std::min<size_t>(kPieceSize, static_cast<size_t>(size)));
            copied = TEMP_FAILURE_RETRY(pread(descriptor, buffer.data(), buffer.size(), offset));
            if (copied > 0 && write_all(m_file.get(), {buffer.data(), static_cast<size_t>(copied)}) != IoResult::kDone)
                copied = -1;
        } else if (copied < 0 && errno == EINTR) {
            continue;
        }
        // A source that ends before `size` bytes also counts as a failure.
        if (copied <= 0) {
            m_file = {};
            return;
        }
        offset += copied;
        size -= copied;
    }
}

bool AtomicWriter::commit() {
    const Descriptor file = std::move(m_file);
    if (!file)
        return false;
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // incomplete content. A device has no draft and skips both.
    if (!m_draft.empty() && (fdatasync(file.get()) != 0 || rename(m_draft.c_str(), m_target.c_str()) != 0))
        return false;
    m_draft.clear();
    return true;
}

bool replace_file(const Path& path, ByteView bytes, Access access) {
    AtomicWriter writer(path, access);
    writer.write(bytes);
    return writer.commit();
}

bool copy_file(const Path& from, const Path& to, Access access) {
    const auto bytes = read_file(from);
    return bytes && replace_file(to, *bytes, access);
}

std::optional<Path> create_unique_file(const Path& folder, std::string_view prefix, std::string_view suffix,
                                       ByteView bytes) {
    if (folder.empty())
        return std::nullopt;
    const NewFile created = create_exclusively(folder, prefix, suffix, kOwnerOnlyMode);
    // Deletes the file if writing fails; when creation failed the path is empty and nothing is
    // removed.
    ScopedPath unfinished(created.path);
    if (!created.file || write_all(created.file.get(), bytes) != IoResult::kDone)
        return std::nullopt;
    return unfinished.release();
}

Descriptor open_log_file(const Path& path) {
    return Descriptor(open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, kOwnerOnlyMode));
}

bool file_exists(const Path& path) {
    return access(path.c_str(), F_OK) == 0;
}

bool remove_file(const Path& path) {
    return unlink(path.c_str()) == 0;
}

bool make_folders(const Path& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    // Asked separately because create_directories returns false for a folder that already exists.
    return std::filesystem::is_directory(path, error);
}

bool is_one_path_component(std::string_view name) {
    // The explicit length keeps the NUL in the set.
    constexpr std::string_view kForbidden("/\\\0", 3);
    return !name.empty() && name != "." && name != ".." && name.find_first_of(kForbidden) == std::string_view::npos;
}

ScopedPath::~ScopedPath() {
    std::error_code ignored;
    if (!m_path.empty())
        std::filesystem::remove_all(m_path, ignored);
}

}  // namespace platform
