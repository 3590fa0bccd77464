/*
 * Renders a captured signature to GIF through one shared imaging object, first as a preview and
 * later with the signing time. Both paths load the picture and then resample it or add the time,
 * and a failure in either comes back as empty bytes. The preview also stores the target size that
 * fitted handwriting reuses at signing, so for handwriting it has to run first.
 */
#include "stamp_picture.h"

#include "library_calls.h"
#include "platform/clock.h"

namespace {

constexpr const char* kTimePlaceholder = "____________";

template <typename Produce>
Bytes collect(Produce produce, const char* failure) {
    // The library writes into a buffer of fixed capacity and reports the length it used, so only
    // those bytes are passed on and not the zeros behind them.
    std::string buffer(CClockImagingApp::kOutputCapacity, '\0');
    int length = 0;
    if (const long code = produce(buffer.data(), length)) {
        QZ_LOG(kError) << failure << code;
        return {};
    }
    return to_bytes(ByteView(buffer).first(static_cast<size_t>(length)));
}

}  // namespace

StampPicture::StampPicture(const AppConfig& config) : m_add_time(config.AddTime) {
    m_imaging.init_appconfig_param();
    m_imaging.set_threshold_num(config.Threshold_Num);
}

Bytes StampPicture::preview(ByteView captured, QSize target) {
    m_target = target;
    if (!load(captured, true))
        return {};
    if (m_add_time)
        return compose(kTimePlaceholder, true, "get temple time image fail= ");
    return collect(
        [&](char* out, int& length) { return m_imaging.resample_image(out, length, CClockImagingApp::kGif); },
        "resample image fail= ");
}

Bytes StampPicture::with_time(ByteView captured, const std::string& time_text, bool handwritten) {
    // Without a server's time the signature takes this machine's, and so does its picture.
    const std::string now =
        platform::compact_time_text(platform::civil_time(platform::system_clock().now(), platform::kUtcPlus8));
    return load(captured, handwritten)
               ? compose(time_text.empty() ? now : time_text, handwritten, "get_time_image failed, rv = ")
               : Bytes();
}

bool StampPicture::load(ByteView captured, bool fit) {
    // Without `fit` the condition yields 0, so no target is set and the picture is loaded as it
    // comes.
    if (const long code = fit ? m_imaging.set_target_size(m_target.width(), m_target.height()) : 0) {
        QZ_LOG(kError) << "set_target_size failed, rv = " << code;
        return false;
    }
    return m_imaging.set_src_image(data_of(captured), size_of(captured), CClockImagingApp::kGif) == 0;
}

Bytes StampPicture::compose(const std::string& time_text, bool fit, const char* failure) {
    // The time has to be in place before `get_time_image` draws it; the preview passes underscores
    // here instead of a time.
    if (const long code = m_imaging.set_time_data(time_text.c_str(), size_of(time_text))) {
        QZ_LOG(kError) << "set_time_data failed, rv = " << code;
        return {};
    }
    return collect(
        [&](char* out, int& length) { return m_imaging.get_time_image(out, length, CClockImagingApp::kGif, fit); },
        failure);
}
