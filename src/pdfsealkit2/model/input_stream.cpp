/*
 * Serves a document's bytes from memory or from an open file. Whole and piecewise reads are built
 * on the virtual copy(). A file stream records its size and times once, on opening, and its later
 * calls rely on them.
 */
#include "model/input_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include "error.h"

namespace pdfseal {
namespace {

constexpr int64_t kWindowSize = 4096;
constexpr int64_t kPieceSize = 256 * 1024;

}  // namespace

std::string CInputStream::read(Span span) const {
    std::string bytes(static_cast<size_t>(span.size()), '\0');
    copy(span, bytes.data());
    return bytes;
}

void CInputStream::for_each_piece(Span span, const std::function<void(std::string_view)>& take) const {
    // One buffer serves the whole span, so `take` may use its view only during the call. A span of
    // 600 KiB arrives as pieces of 256, 256 and 88 KiB.
    std::string buffer(static_cast<size_t>(std::min(span.size(), kPieceSize)), '\0');
    for (int64_t at = span.begin; at < span.end; at += kPieceSize) {
        const Span piece{at, std::min(at + kPieceSize, span.end)};
        copy(piece, buffer.data());
        take({buffer.data(), static_cast<size_t>(piece.size())});
    }
}

void CInputStream::write_to(platform::AtomicWriter& file, Span span) const {
    for_each_piece(span, [&](std::string_view piece) { file.write(piece); });
}

void CInputMemStream::copy(Span span, char* into) const {
    m_bytes.copy(into, static_cast<size_t>(span.size()), static_cast<size_t>(span.begin));
}

std::unique_ptr<CInputFileStream> CInputFileStream::open(const platform::Path& path) {
    auto stream = std::make_unique<CInputFileStream>();
    // O_NONBLOCK: opening a FIFO would otherwise wait for a writer.
    stream->m_file = platform::Descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!stream->m_file || fstat(stream->m_file.get(), &stream->m_status) != 0 || !S_ISREG(stream->m_status.st_mode))
        return nullptr;
    return stream;
}

CInputStream::Window CInputFileStream::window_at(int64_t offset) const {
    // Windows start at multiples of the window size: offset 5000 gives the window from 4096 up to
    // 8192, or to the end of a shorter file.
    const int64_t begin = offset - offset % kWindowSize;
    // The owner is tested too, because an unused window also begins at 0.
    if (!m_last_window.owner || m_last_window.begin != begin) {
        const auto bytes = std::make_shared<const std::string>(read({begin, std::min(begin + kWindowSize, size())}));
        // The view points into the shared string, so a window handed out earlier stays readable
        // after this one is replaced.
        m_last_window = {begin, *bytes, bytes};
    }
    return m_last_window;
}

void CInputFileStream::copy(Span span, char* into) const {
    while (span.size() > 0) {
        const ssize_t got = TEMP_FAILURE_RETRY(pread(m_file.get(), into, static_cast<size_t>(span.size()), span.begin));
        // Zero means that the file now ends before the span does, so it counts as a failure like
        // an error.
        if (got <= 0)
            throwPDFError(kCannotCopySource);
        span.begin += got;
        into += got;
    }
}

void CInputFileStream::write_to(platform::AtomicWriter& file, Span span) const {
    file.copy_from(m_file.get(), span.begin, span.size());
}

bool CInputFileStream::is_unchanged() const {
    struct stat now {};
    // This asks the open descriptor and not the path, so another file put in its place does not
    // count as a change.
    return fstat(m_file.get(), &now) == 0 && now.st_size == m_status.st_size &&
           now.st_mtim.tv_sec == m_status.st_mtim.tv_sec && now.st_mtim.tv_nsec == m_status.st_mtim.tv_nsec;
}

}  // namespace pdfseal
