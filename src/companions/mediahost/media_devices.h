#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/bytes.h"

/// Cameras and microphones: V4L2 through OpenCV and ALSA, or the simulated ones when the suite is given simulated
/// devices. Indexes count the cameras in the order of their list.
namespace media {

/// Blue, green and red bytes, row by row.
struct Frame {
    int width = 0;
    int height = 0;
    Bytes bgr;

    bool empty() const { return width <= 0 || height <= 0; }
};

class VideoSource {
public:
    virtual ~VideoSource() = default;
    /// False when no frame came.
    virtual bool read(Frame& frame) = 0;
};

/// The cameras' names; nothing when they cannot be listed.
std::optional<std::vector<std::string>> camera_names();
/// Whether the camera can be opened and delivers: another program that holds it makes it busy.
bool camera_is_free(int index);
std::unique_ptr<VideoSource> open_camera(int index);

/// Sound as recorded: little-endian samples, interleaved.
struct Pcm {
    int rate = 16000;
    int channels = 1;
    int bits = 16;
    Bytes samples;
};

class SoundRecording {
public:
    virtual ~SoundRecording() = default;
    virtual Pcm stop() = 0;
};

/// The capture volume of the first microphone, 0 to 100; -1 when there is none.
int microphone_volume();
/// Null when nothing can record.
std::unique_ptr<SoundRecording> start_recording();

}  // namespace media
