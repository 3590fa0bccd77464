#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sim/device_bus.h"

namespace sim {

/// One frame of a scripted camera: blue, green and red bytes, row by row.
struct CameraFrame {
    int width;
    int height;
    Bytes bgr;

    static CameraFrame solid(int width, int height, uint8_t blue, uint8_t green, uint8_t red);
    /// A gradient with a bright square, clearly a picture.
    static CameraFrame scene(int width, int height);
};

/// A camera that shows its frames in order, and then its last one for ever. A busy one is held by another program.
class Camera {
public:
    Camera(const std::string& name, const std::string& friendly_name, const std::vector<CameraFrame>& frames,
           bool busy = false);
    ~Camera();

private:
    platform::Path m_frames;
    std::unique_ptr<DevicePlug> m_plug;
};

/// A microphone whose every recording is these 16-bit samples, mono at 16 kHz. Volume -1 has no capture control.
class Microphone {
public:
    Microphone(const std::string& name, const std::vector<int16_t>& samples, int volume = 60);
    ~Microphone();

private:
    platform::Path m_samples;
    std::unique_ptr<DevicePlug> m_plug;
};

}  // namespace sim
