/*
 * Runs one capture: it loads the settings, finds a pen source, shows the dialog and then adds a
 * fingerprint and photos as configured. The evidence gathers in a local capture that reaches
 * `m_capture` only at the end. Cancelling or a failed photo therefore leaves the member as blank
 * as the reset made it.
 */
#include "MHQAdaptor.h"
#include "capture_dialog.h"
#include "common/app_folders.h"
#include "common/log.h"
#include "fingerprint.h"
#include "photo.h"

namespace {

constexpr int kSmallestWidthInHundredths = 50;
/// How long the person has to lay a finger on the sensor after signing.
constexpr int kFingerPatienceMs = 30000;

// Usable values from the caller win over the configured ones. "#FF0000" and "FF0000" both give
// red, and a colour that cannot be read falls back to the setting.
Pen chosen_pen(std::string_view colour, int width, const AppConfig& config) {
    if (colour.starts_with('#'))
        colour.remove_prefix(1);
    const int asked_rgb = str_to_int(colour, -1, 16);
    const int rgb = asked_rgb >= 0 ? asked_rgb : config.PenColor;
    if (width <= 0)
        width = std::max(config.PenWidth, 1);
    // Small widths count as whole units and are turned into hundredths: 3 becomes 300, while 50
    // and 300 stay as they are.
    return {QColor::fromRgb(static_cast<QRgb>(rgb)), width < kSmallestWidthInHundredths ? 100 * width : width};
}

}  // namespace

uint32_t MHQAdaptorShowDialog(MHQAdaptor* adaptor) {
    return adaptor->show_dialog();
}

uint32_t MHQAdaptor::show_dialog() {
    AppConfig config;
    config.load();
    config.read_values();
    open_module_log("MHQAdaptor.log", config.CachePath);

    m_capture = {};
    const auto source = PenSource::of_kind(m_device.script_device, m_frame);
    if (!source) {
        QZ_LOG(kError) << "no handwriting device, kind = " << m_device.script_device;
        return kNoDevice;
    }
    CaptureDialog dialog(*source, m_frame, config);
    if (const uint32_t code = dialog.run(chosen_pen(m_pen_colour, m_pen_width, config)))
        return code;

    Capture capture = dialog.handwriting().to_capture(config.imageW);
    if (m_device.finger_device == FINGER_KAVE && config.IncludeFP) {
        // A fingerprint is welcome evidence, but the signature stands without one.
        if (auto print = take_fingerprint(get_module_folder(), kFingerPatienceMs, config.SafeFPSleepTime / 10)) {
            capture.fingerprint_format = print->format;
            capture.fingerprint = std::move(print->image);
        }
    }
    // Unlike the fingerprint, a photo is required once it is configured: its failure ends the
    // whole capture.
    if (config.IsAtTakePic)
        if (const uint32_t code = take_photo(capture.photo_array))
            return code;
    m_capture = std::move(capture);
    QZ_LOG(kInfo) << "captured " << m_capture.point_count << " points on " << m_capture.device.name;
    return m_capture.image.empty() ? kNoPicture : 0;
}
