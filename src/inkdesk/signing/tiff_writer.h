#pragma once

#include <QImage>
#include <memory>

#include "platform/file.h"

struct tiff;

/// Collects pictures as the pages of one TIFF, without holding more than one in memory.
class TiffWriter {
public:
    static constexpr int kBitsPerPixel = 24;

    explicit TiffWriter(int dots_per_inch);

    bool is_open() const { return m_tiff != nullptr; }
    bool add_page(const QImage& page);
    /// The whole file; empty on failure.
    Bytes finish();

private:
    int m_dots_per_inch;
    platform::ScopedPath m_file;
    std::unique_ptr<tiff, void (*)(tiff*)> m_tiff;
};
