#pragma once

#include <sys/stat.h>

#include <functional>
#include <memory>

#include "platform/file.h"

namespace pdfseal {

/// The bytes of a file from `begin` up to, but not including, `end`.
struct Span {
    int64_t begin = 0;
    int64_t end = 0;

    int64_t size() const { return end - begin; }
    bool operator==(const Span&) const = default;
};

/// The bytes of a document, wherever they are. Reads stay within `size()`; one that fails throws PDFError 223.
class CInputStream {
public:
    /// Some bytes, which stay readable for as long as the window is kept.
    struct Window {
        int64_t begin = 0;
        std::string_view bytes;
        std::shared_ptr<const std::string> owner;
    };

    virtual ~CInputStream() = default;

    virtual int64_t size() const = 0;
    /// A window that holds the byte at `offset`.
    virtual Window window_at(int64_t offset) const = 0;
    virtual void copy(Span span, char* into) const = 0;
    /// False when the bytes may no longer be those that were parsed.
    virtual bool is_unchanged() const = 0;

    std::string read(Span span) const;
    /// Hands the span over piece by piece, so that a file of any size needs little memory.
    void for_each_piece(Span span, const std::function<void(std::string_view)>& take) const;
    /// Appends the span to the file being written.
    virtual void write_to(platform::AtomicWriter& file, Span span) const;
};

/// Reads the caller's memory in place.
class CInputMemStream final : public CInputStream {
public:
    explicit CInputMemStream(std::string_view bytes) : m_bytes(bytes) {}

    int64_t size() const override { return static_cast<int64_t>(m_bytes.size()); }
    Window window_at(int64_t) const override { return {0, m_bytes}; }
    void copy(Span span, char* into) const override;
    bool is_unchanged() const override { return true; }

private:
    std::string_view m_bytes;
};

/// Keeps the file open, so that it may be renamed or replaced meanwhile. It is read and not mapped: a mapped file that
/// another program cuts short would end this process.
class CInputFileStream final : public CInputStream {
public:
    /// Null when the path is not a regular file that can be read.
    static std::unique_ptr<CInputFileStream> open(const platform::Path& path);

    int64_t size() const override { return m_status.st_size; }
    Window window_at(int64_t offset) const override;
    void copy(Span span, char* into) const override;
    bool is_unchanged() const override;
    /// The kernel copies it, and the bytes do not pass through this process.
    void write_to(platform::AtomicWriter& file, Span span) const override;

private:
    platform::Descriptor m_file;
    struct stat m_status {};
    mutable Window m_last_window;
};

}  // namespace pdfseal
