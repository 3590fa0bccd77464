#pragma once

#include <QSize>

#include "ClockImaging.h"
#include "common/app_config.h"
#include "platform/bytes.h"

/// Turns a captured signature into the GIF that goes onto the page. Each result is empty on failure.
class StampPicture {
public:
    explicit StampPicture(const AppConfig& config);

    /// Handwriting fitted into `target` pixels, with blanks where the time will stand.
    Bytes preview(ByteView captured, QSize target);

    /// The signature with its signing time. Handwriting is fitted as it was for the preview; a key's seal is not.
    Bytes with_time(ByteView captured, const std::string& time_text, bool handwritten);

private:
    bool load(ByteView captured, bool fit);
    Bytes compose(const std::string& time_text, bool fit, const char* failure);

    bool m_add_time;
    QSize m_target;
    CClockImagingApp m_imaging;
};
