/*
 * Writes each picture to a temporary TIFF on disk as a 24-bit LZW page, then closes that file and
 * reads it back whole. Check `is_open` before adding pages, because the handle is null when the
 * file could not be created.
 */
#include "tiff_writer.h"

#include <tiffio.h>

#include "common/app_folders.h"

TiffWriter::TiffWriter(int dots_per_inch)
    : m_dots_per_inch(dots_per_inch),
      m_file(make_temp_file_name("vemo", "tiff")),
      m_tiff(m_file.path().empty() ? nullptr : TIFFOpen(m_file.path().c_str(), "w"), TIFFClose) {}

bool TiffWriter::add_page(const QImage& page) {
    // The tags below promise three interleaved samples of 8 bits, which is just how this format
    // lays out a row. Qt pads rows to 4 bytes, but libtiff takes only the pixels: 10 pixels are 30
    // bytes of a 32-byte row.
    QImage rgb = page.convertToFormat(QImage::Format_RGB888);
    TIFF* file = m_tiff.get();
    TIFFSetField(file, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(file, TIFFTAG_IMAGEWIDTH, rgb.width());
    TIFFSetField(file, TIFFTAG_IMAGELENGTH, rgb.height());
    TIFFSetField(file, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(file, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(file, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(file, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(file, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(file, TIFFTAG_ROWSPERSTRIP, 64);
    TIFFSetField(file, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(file, TIFFTAG_XRESOLUTION, double(m_dots_per_inch));
    TIFFSetField(file, TIFFTAG_YRESOLUTION, double(m_dots_per_inch));
    for (int y = 0; y < rgb.height(); ++y) {
        if (TIFFWriteScanline(file, rgb.scanLine(y), static_cast<uint32_t>(y), 0) != 1)
            return false;
    }
    return TIFFWriteDirectory(file) == 1;
}

Bytes TiffWriter::finish() {
    // Closing writes out what libtiff still holds, so it must come before the read. No page can be
    // added afterwards.
    m_tiff.reset();
    return platform::read_file(m_file.path()).value_or(Bytes());
}
