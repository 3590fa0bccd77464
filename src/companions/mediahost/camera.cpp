#include "camera.h"

#include <QImage>

#include "common/ini_parser.h"
#include "common/log.h"
#include "ui/image.h"

namespace media {
namespace {

using namespace std::chrono_literals;

constexpr const char* kSection = "VedioInfo";
/// Between two frames of the picture check, so that a camera has time to deliver.
constexpr auto kFrameGap = 10ms;

bool is_dark(const uint8_t* bgr, int range) {
    return bgr[0] <= range && bgr[1] <= range && bgr[2] <= range;
}

/// The solid colour of some cameras while they start.
bool is_start_green(const uint8_t* bgr) {
    return bgr[2] == 0 && (bgr[0] == 0 || bgr[1] == 136);
}

}  // namespace

CameraSettings CameraSettings::read(const platform::Path& file) {
    IniParser ini;
    ini.load(file);
    CameraSettings settings;
    settings.camera_id = ini.get_int("CameraId", kSection, -1);
    settings.camera_name = ini.get_string("CameraName", kSection).substr(0, 259);
    settings.timeout = ini.get_int("TimeOut", kSection, 0);
    settings.colour_range = ini.get_int("ColorRange", kSection, 0);
    settings.camera_name_only = ini.get_int("CameraNameOnly", kSection, 0) == 1;
    settings.camera_vid_pid = ini.get_string("CameraVidPid", kSection);
    QZ_LOG(kInfo) << "CONFIGINI: " << file;
    QZ_LOG(kInfo) << "m_cameraIniId: " << settings.camera_id;
    QZ_LOG(kInfo) << "CameraIniName: " << settings.camera_name;
    QZ_LOG(kInfo) << "timeOut: " << settings.timeout;
    QZ_LOG(kInfo) << "ColorRange: " << settings.colour_range;
    QZ_LOG(kInfo) << "CameraNameOnly: " << settings.camera_name_only;
    QZ_LOG(kInfo) << "CameraVidPidOnly: " << settings.camera_vid_pid;
    return settings;
}

PhotoFormat photo_format(int code) {
    return code >= 1 && code <= 3 ? static_cast<PhotoFormat>(code) : PhotoFormat::kJpeg;
}

bool Camera::shows_a_picture(VideoSource& source) {
    bool all_dark = true;
    bool all_green = true;
    // In whole seconds, at least one: a timeout of 0 still gives a camera about a second.
    const auto patience = std::chrono::seconds(m_settings.timeout + 1);
    const auto start = m_clock.ticks();
    Frame frame;
    source.read(frame);
    for (;;) {
        if (!all_dark && !all_green)
            return true;
        if (m_clock.ticks() - start > patience) {
            QZ_LOG(kError) << "Open openCamera black timeout: " << m_settings.timeout;
            return false;
        }
        m_clock.sleep_for(kFrameGap);
        if (!source.read(frame) || frame.empty())
            continue;
        for (int y = 0; y < frame.height && (all_dark || all_green); ++y) {
            const uint8_t* pixel = frame.bgr.data() + static_cast<size_t>(y) * frame.width * 3;
            all_dark = all_dark && is_dark(pixel, m_settings.colour_range);
            all_green = all_green && is_start_green(pixel);
        }
    }
}

Camera::Attempt Camera::try_open(int index) {
    auto source = open_camera(index);
    QZ_LOG(kInfo) << "cvCaptureFromCAM done";
    if (!source)
        return Attempt::kNoCapture;
    if (!shows_a_picture(*source))
        return Attempt::kNoPicture;
    // The list may have changed meanwhile; a camera without a name counts as gone at the first photo.
    const auto names = camera_names().value_or(std::vector<std::string>());
    const std::scoped_lock lock(m_mutex);
    m_source = std::move(source);
    m_name = static_cast<size_t>(index) < names.size() ? names[static_cast<size_t>(index)] : std::string();
    QZ_LOG(kInfo) << "cameraId: " << index << " exist, m_cameraName: " << m_name;
    return Attempt::kOpened;
}

int Camera::open() {
    QZ_LOG(kInfo) << "start openCamera";
    const auto names = camera_names();
    if (!names)
        return kNoCameraList;
    const int count = static_cast<int>(names->size());
    QZ_LOG(kInfo) << "Camera count: " << count;
    int named = -1;
    for (int i = 0; i < count && named < 0; ++i)
        if ((*names)[i].find(m_settings.camera_name) != std::string::npos)
            named = i;
    QZ_LOG(kInfo) << "m_cameraNameId: " << named;
    if (m_settings.camera_name_only && named < 0) {
        QZ_LOG(kError) << "Can not found camera: " << m_settings.camera_name << ", quit";
        return kNoCameraList;
    }
    if (is_open()) {
        QZ_LOG(kWarn) << "Camera already opened!";
        return kCameraOk;
    }
    if (named >= 0) {
        QZ_LOG(kInfo) << "Open openCamera m_cameraNameId: " << named;
        if (!camera_is_free(named)) {
            QZ_LOG(kWarn) << "m_cameraNameId: " << named << " is occupied.";
            return kCameraBusy;
        }
        const Attempt attempt = try_open(named);
        if (attempt == Attempt::kOpened) {
            QZ_LOG(kInfo) << "End openCamera success m_cameraNameId: " << named;
            return kCameraOk;
        }
        if (attempt == Attempt::kNoPicture)
            QZ_LOG(kInfo) << "Open connectCamera timeOut m_cameraNameId : " << named;
        QZ_LOG(kInfo) << "Open openCamera failed m_cameraNameId: " << named;
        if (m_settings.camera_name_only) {
            QZ_LOG(kError) << "Open camera name only return";
            return kNoCameraList;
        }
    } else if (m_settings.camera_id >= 0) {
        QZ_LOG(kInfo) << "Open openCamera m_cameraIniId: " << m_settings.camera_id;
        if (!camera_is_free(m_settings.camera_id)) {
            QZ_LOG(kWarn) << "m_cameraIniId: " << m_settings.camera_id << " is occupied.";
        } else {
            const Attempt attempt = try_open(m_settings.camera_id);
            if (attempt == Attempt::kOpened) {
                QZ_LOG(kInfo) << "End openCamera success m_cameraIniId: " << m_settings.camera_id;
                return kCameraOk;
            }
            QZ_LOG(kInfo) << (attempt == Attempt::kNoPicture ? "Open connectCamera timeOut m_cameraIniId : "
                                                             : "Open openCamera failed m_cameraIniId: ")
                          << m_settings.camera_id;
        }
    }
    QZ_LOG(kInfo) << "Open openCamera for idCount: " << count;
    for (int index = count - 1; index >= 0; --index) {
        QZ_LOG(kInfo) << "Open openCamera : " << index;
        if (!camera_is_free(index)) {
            QZ_LOG(kWarn) << "Camera: " << index << " is occupied.";
            continue;
        }
        const Attempt attempt = try_open(index);
        if (attempt == Attempt::kNoCapture) {
            QZ_LOG(kInfo) << "Open openCamera failed : " << index;
            continue;
        }
        QZ_LOG(kInfo) << "Open openCamera success id : " << index;
        if (attempt == Attempt::kOpened) {
            QZ_LOG(kInfo) << "Open connectCamera ok id : " << index;
            return kCameraOk;
        }
        QZ_LOG(kInfo) << "Open connectCamera timeOut id : " << index;
    }
    QZ_LOG(kError) << "Open all camera failed ";
    return kNoCamera;
}

void Camera::close() {
    const std::scoped_lock lock(m_mutex);
    m_source.reset();
    m_name.clear();
}

bool Camera::frame(Frame& frame) {
    const std::scoped_lock lock(m_mutex);
    return m_source && m_source->read(frame) && !frame.empty();
}

int Camera::photo(PhotoFormat format, Bytes& encoded) {
    if (!is_open())
        return kNoCamera;
    const auto names = camera_names();
    if (!names || std::find(names->begin(), names->end(), m_name) == names->end()) {
        QZ_LOG(kError) << "m_cameraName: " << m_name << " do not exist. Capture failed.";
        return kCameraBusy;
    }
    Frame newest;
    frame(newest);  // the first may be stale
    if (!frame(newest))
        return kNoFrame;
    const QImage picture(newest.bgr.data(), newest.width, newest.height, newest.width * 3, QImage::Format_BGR888);
    constexpr ui::ImageFormat kFormats[] = {ui::ImageFormat::kJpeg, ui::ImageFormat::kGif, ui::ImageFormat::kBmp,
                                            ui::ImageFormat::kPng};
    encoded = ui::encode_image(picture, kFormats[static_cast<int>(format)]);
    return encoded.empty() ? kCannotEncode : kCameraOk;
}

}  // namespace media
