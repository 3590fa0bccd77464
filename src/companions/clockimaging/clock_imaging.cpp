/*
 * Turns a stored signature image and a signing time into an encoded picture in the caller's
 * buffer. The setters fill one process-wide state, and the two picture calls decode the source
 * afresh, scale it, add the time if wanted and pass the result to `hand_out`, which applies the
 * threshold and encodes. The settings must be read before the time is set, because the time is
 * formatted on arrival.
 */
#include <algorithm>

#include "ClockImaging.h"
#include "common/log.h"
#include "time_layout.h"
#include "time_picture.h"
#include "ui/image.h"

namespace {

/// Keeps a huge sign field from asking for a picture that no memory holds.
constexpr QSize kLargestTarget(4096, 4096);

struct State {
    /// Until the settings are read, the time has no position.
    TimeSettings settings{};
    int threshold = 170;
    QSize target{0, 0};
    Bytes source;
    std::string time;
    QSize output_size{0, 0};
};

State& state() {
    static State instance;
    return instance;
}

QImage decoded_source() {
    QImage image = ui::decode_image(state().source);
    if (image.isNull())
        QZ_LOG(kError) << "decode image fail";
    return image;
}

Bytes encoded(const QImage& picture, int format) {
    switch (format) {
        case CClockImagingApp::kBmp: return ui::encode_image(picture, ui::ImageFormat::kBmp);
        case CClockImagingApp::kGif: return ui::encode_image(picture, ui::ImageFormat::kGif);
        case CClockImagingApp::kJpeg: return ui::encode_image(picture, ui::ImageFormat::kJpeg);
        case CClockImagingApp::kPng: return ui::encode_image(picture, ui::ImageFormat::kPng);
        default: return {};
    }
}

// The size is recorded before encoding, so it is set even if encoding then fails. An unknown
// format yields no bytes and ends as `kImageFailed`. `len` is written only on success, and no
// terminator follows the bytes.
long hand_out(const QImage& picture, char* out, int& len, int format) {
    state().output_size = picture.size();
    const Bytes bytes = encoded(finished(picture, state().threshold), format);
    if (!out || bytes.empty() || std::ssize(bytes) > CClockImagingApp::kOutputCapacity) {
        QZ_LOG(kError) << "encode sign image fail";
        return CClockImagingApp::kImageFailed;
    }
    len = static_cast<int>(as_text(bytes).copy(out, bytes.size()));
    return 0;
}

}  // namespace

void CClockImagingApp::init_appconfig_param() {
    AppConfig config;
    if (config.load()) {
        config.read_values();
        // A log that is already open in the process is kept.
        if (!QZLog::current() && open_module_log("ClockImaging.log", config.CachePath))
            QZ_LOG(kInfo) << "Start to logging......";
    }
    // Runs even when loading fails: `from` replaces values out of range, so the position becomes a
    // supported one either way.
    state().settings = TimeSettings::from(config);
}

void CClockImagingApp::set_threshold_num(int n) {
    QZ_LOG(kInfo) << "input threshold num= " << n;
    state().threshold = n;
}

long CClockImagingApp::set_target_size(int w, int h) {
    QZ_LOG(kInfo) << "intput target size,w= " << w << " ,h= " << h;
    if (w <= 0 || h <= 0) {
        QZ_LOG(kError) << "input target size fail";
        return kBadTargetSize;
    }
    // Each side is cut on its own: 5000 by 300 becomes 4096 by 300.
    state().target = QSize(w, h).boundedTo(kLargestTarget);
    return 0;
}

long CClockImagingApp::set_src_image(const char* data, int len, int format) {
    QZ_LOG(kInfo) << "input src image,len= " << len << " ,type= " << format;
    if (!data || len <= 0) {
        QZ_LOG(kError) << "input src image len fail";
        return kNoSourceImage;
    }
    state().source.assign(data, data + len);
    return 0;
}

long CClockImagingApp::set_time_data(const char* time, int len) {
    if (!time || len <= 0) {
        QZ_LOG(kError) << "input time data fail";
        return kNoTime;
    }
    const std::string_view digits(time, static_cast<size_t>(len));
    QZ_LOG(kInfo) << "input time= " << digits;
    // Formatted with the settings as they are now; reading them again later does not change this
    // text.
    state().time = state().settings.shown_time(digits);
    QZ_LOG(kInfo) << "format time= " << state().time;
    return 0;
}

long CClockImagingApp::get_time_image(char* out, int& len, int format, bool fit) {
    State& s = state();
    // The zero position is the mark of settings not yet read, as `from` gives only 1 to 3.
    if (s.settings.position == TimePosition{}) {
        QZ_LOG(kError) << "get_time_image not support timepos= " << static_cast<int>(s.settings.position);
        return kBadTimePosition;
    }
    QImage signature = decoded_source();
    if (signature.isNull())
        return kImageFailed;
    // The target matters only for fitting; without `fit` an unset one is accepted.
    if (fit && s.target.isEmpty())
        return kBadTargetSize;
    if (fit)
        signature = resampled(signature, signature_box(s.target, s.settings));

    const QImage picture = with_time(signature, s.time, s.settings);
    // Below or beside, the canvas outgrows the signature, and its size replaces the target. A
    // later call that fits would use this new value, so set the target again for each picture.
    if (s.settings.position != TimePosition::kOver)
        s.target = picture.size();
    return hand_out(picture, out, len, format);
}

long CClockImagingApp::resample_image(char* out, int& len, int format) {
    const QImage signature = decoded_source();
    // Clears the size so that `get_image_size` does not report an earlier picture.
    if (signature.isNull()) {
        state().output_size = {0, 0};
        return kImageFailed;
    }
    return state().target.isEmpty() ? kBadTargetSize : hand_out(resampled(signature, state().target), out, len, format);
}

long CClockImagingApp::engrave_image(char*, int&, int) {
    return 0;
}

void CClockImagingApp::get_image_size(int& w, int& h) {
    w = state().output_size.width();
    h = state().output_size.height();
}
