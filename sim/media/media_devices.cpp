/*
 * Puts simulated cameras and microphones on the device bus. Each one writes its raw content to a
 * file in the device folder and then plugs in a text label that describes it; the destructors undo
 * this in the opposite order. The content therefore exists for as long as the label can be seen,
 * and a file that cannot be written throws before anything is plugged in.
 */
#include "sim/media_devices.h"

#include "platform/text.h"

namespace sim {

CameraFrame CameraFrame::solid(int width, int height, uint8_t blue, uint8_t green, uint8_t red) {
    CameraFrame frame{width, height, {}};
    for (int i = 0; i < width * height; ++i)
        append(frame.bgr, Bytes{blue, green, red});
    return frame;
}

CameraFrame CameraFrame::scene(int width, int height) {
    CameraFrame frame{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool square = x > width / 3 && x < 2 * width / 3 && y > height / 3 && y < 2 * height / 3;
            // Runs from 40 at the left edge to at most 199, so neither it nor 200 - shade leaves
            // the range of a byte. At a width of 640, x = 320 gives 120.
            const auto shade = static_cast<uint8_t>(40 + 160 * x / width);
            append(frame.bgr, square ? Bytes{250, 250, 250} : Bytes{shade, 90, static_cast<uint8_t>(200 - shade)});
        }
    return frame;
}

Camera::Camera(const std::string& name, const std::string& friendly_name, const std::vector<CameraFrame>& frames,
               bool busy)
    : m_frames(device_folder() / (name + ".frames")) {
    Bytes all;
    for (const CameraFrame& frame : frames)
        append(all, frame.bgr);
    if (!platform::replace_file(m_frames, all))
        throw std::runtime_error("cannot write " + m_frames.string());
    // The frames are joined with nothing between them and the label gives only the first one's
    // size, so all of them need that size. No frames give 0 by 0.
    const int width = frames.empty() ? 0 : frames.front().width;
    const int height = frames.empty() ? 0 : frames.front().height;
    m_plug = std::make_unique<DevicePlug>(
        name, "camera",
        platform::formatted("name=%s\nwidth=%d\nheight=%d\nbusy=%d\n", friendly_name.c_str(), width, height, busy));
}

Camera::~Camera() {
    // Unplugged by hand, because members are destroyed only after this body, when the file would
    // already be gone.
    m_plug.reset();
    platform::remove_file(m_frames);
}

Microphone::Microphone(const std::string& name, const std::vector<int16_t>& samples, int volume)
    : m_samples(device_folder() / (name + ".pcm")) {
    Bytes pcm;
    // The cast keeps the two's complement bits, so -2 is written as FE FF.
    for (const int16_t sample : samples)
        append_le<uint16_t>(pcm, static_cast<uint16_t>(sample));
    if (!platform::replace_file(m_samples, pcm))
        throw std::runtime_error("cannot write " + m_samples.string());
    m_plug = std::make_unique<DevicePlug>(name, "microphone",
                                          platform::formatted("rate=16000\nchannels=1\nbits=16\nvolume=%d\n", volume));
}

Microphone::~Microphone() {
    m_plug.reset();
    platform::remove_file(m_samples);
}

}  // namespace sim
