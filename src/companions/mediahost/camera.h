#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "media_devices.h"
#include "platform/clock.h"
#include "platform/file.h"

namespace media {

/// The settings of section VedioInfo in "MHQMediaHost.ini".
struct CameraSettings {
    int camera_id = -1;       ///< tried when no camera's name contains `camera_name`
    std::string camera_name;  ///< part of the preferred camera's name; empty matches the first
    int timeout = 0;          ///< seconds a camera has to show a real picture
    int colour_range = 0;     ///< a pixel no brighter than this in every colour counts as dark
    bool camera_name_only = false;
    std::string camera_vid_pid;  ///< only logged

    static CameraSettings read(const platform::Path& file);
};

enum CameraResult {
    kCameraOk = 0,
    kNoCamera = -10001,
    kNoCameraList = -10002,
    kNoFrame = -10003,
    kCameraBusy = -10004,
    kNoPictureInPreview = -10005,
    kCannotEncode = -10007,
    kCannotSave = -10009,
};

enum class PhotoFormat { kJpeg = 0, kGif = 1, kBmp = 2, kPng = 3 };
PhotoFormat photo_format(int code);

/// The one camera of the library: which one to open, whether it shows a picture yet, and photos of it.
class Camera {
public:
    Camera(CameraSettings settings, platform::Clock& clock) : m_settings(std::move(settings)), m_clock(clock) {}

    int open();
    void close();
    bool is_open() const { return m_source != nullptr; }
    const std::string& name() const { return m_name; }

    /// The newest frame, in the format; kCameraOk or a CameraResult.
    int photo(PhotoFormat format, Bytes& encoded);
    /// The next frame, for the video.
    bool frame(Frame& frame);

private:
    /// Whether a newly opened camera has begun to show more than black, or the solid green of a camera starting up.
    bool shows_a_picture(VideoSource& source);
    enum class Attempt { kOpened, kNoCapture, kNoPicture };
    Attempt try_open(int index);

    CameraSettings m_settings;
    platform::Clock& m_clock;
    std::mutex m_mutex;  // the source is read by the video thread too
    std::unique_ptr<VideoSource> m_source;
    std::string m_name;
};

}  // namespace media
