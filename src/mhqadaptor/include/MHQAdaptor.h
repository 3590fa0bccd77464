#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/sign_device.h"
#include "platform/message_port.h"

/// Takes one handwritten signature in a modal dialog, with the evidence that the attached devices give.
/// Used on the UI thread, one capture at a time. Texts are UTF-8.
class __attribute__((visibility("default"))) MHQAdaptor {
public:
    static constexpr uint32_t kNoPicture = 0x04010006;
    static constexpr uint32_t kCancelled = 0x04010009;
    static constexpr uint32_t kNoDevice = 0x0401000C;
    static constexpr uint32_t kCameraFailed = 0x04010012;
    static constexpr uint32_t kPhotoFailed = 0x04010013;

    /// A longer signature is thinned to this many points, so that its evidence fits into a certificate.
    static constexpr size_t kMaxPoints = 2000;

    struct Device {
        std::string name;
        int sample_rate = 0;  ///< points a second
        int max_pressure = 0;
        int width = 0;  ///< the range of the points
        int height = 0;
    };

    struct Capture {
        /// A GIF, trimmed to the ink, with a transparent background.
        std::vector<uint8_t> image;
        int image_width = 0;
        int image_height = 0;

        /// See common/pen_points.h.
        std::string script_points_contents;
        int point_count = 0;
        std::string pen_color;  ///< "RRGGBB"
        int pen_width = 0;      ///< see ink_style
        Device device;

        /// Both empty when no fingerprint was taken.
        std::string fingerprint_format;
        std::vector<uint8_t> fingerprint;

        /// {"Media":[...]} in GBK; empty when no photo was taken.
        std::string photo_array;
    };

    /// The reader's JsonParam, which must outlive the capture. Only OutFilePath is read: it says where photos go.
    void set_global_param(void* json_param) { m_json_param = json_param; }
    void set_sign_device(const tagSignDevice& device) { m_device = device; }
    /// The owner of the dialog, and its partner for WM_SIGNINPUT.
    void set_parent_window(platform::WindowHandle frame) { m_frame = frame; }

    /// A colour that is not hexadecimal RRGGBB, and a width that is not positive, give way to the settings.
    /// A width below 50 counts in pixels, a larger one in hundredths of a pixel.
    void set_pen_attribute(std::string colour, int width) {
        m_pen_colour = std::move(colour);
        m_pen_width = width;
    }

    /// Runs the dialog. 0, or one of the codes above.
    uint32_t show_dialog();

    /// What the last successful `show_dialog` took.
    const Capture& capture() const { return m_capture; }

private:
    void* m_json_param = nullptr;
    tagSignDevice m_device;
    platform::WindowHandle m_frame = platform::WindowHandle::kNone;
    std::string m_pen_colour;
    int m_pen_width = 0;
    Capture m_capture;
};

/// `MHQAdaptor::show_dialog`, for those who load this library by name when a signature is first to be captured.
extern "C" __attribute__((visibility("default"))) uint32_t MHQAdaptorShowDialog(MHQAdaptor* adaptor);
