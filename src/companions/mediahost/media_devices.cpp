#include "media_devices.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <opencv2/videoio.hpp>
#include <thread>

#include "devices/other_devices.h"
#include "platform/text.h"

namespace media {
namespace {

using namespace platform;

// Real cameras: the primary nodes of the V4L2 capture devices, in the order of their numbers.

struct V4l2Camera {
    std::string name;
    int number;
};

std::vector<V4l2Camera> v4l2_cameras() {
    std::vector<V4l2Camera> found;
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/sys/class/video4linux", error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string node = entry->path().filename().string();
        const auto index = read_file(entry->path() / "index");
        const auto name = read_file(entry->path() / "name");
        if (!node.starts_with("video") || !name || (index && trimmed(as_text(*index)) != "0"))
            continue;
        found.push_back({std::string(trimmed(as_text(*name))), std::atoi(node.c_str() + 5)});
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
    return found;
}

class OpenCvSource final : public VideoSource {
public:
    explicit OpenCvSource(int number) : m_capture(number, cv::CAP_V4L2) {}
    bool opened() const { return m_capture.isOpened(); }

    bool read(Frame& frame) override {
        cv::Mat picture;
        if (!m_capture.read(picture) || picture.empty() || picture.type() != CV_8UC3)
            return false;
        frame.width = picture.cols;
        frame.height = picture.rows;
        frame.bgr.resize(static_cast<size_t>(picture.cols) * picture.rows * 3);
        for (int y = 0; y < picture.rows; ++y)
            std::copy_n(picture.ptr<uint8_t>(y), picture.cols * 3, frame.bgr.data() + y * picture.cols * 3);
        return true;
    }

private:
    cv::VideoCapture m_capture;
};

// Simulated cameras: "NAME.camera" with name, width, height and busy; their frames one after the other in
// "NAME.frames"; the last one stays.

class ScriptedSource final : public VideoSource {
public:
    ScriptedSource(int width, int height, Bytes frames)
        : m_width(width), m_height(height), m_frames(std::move(frames)) {}

    bool read(Frame& frame) override {
        const size_t size = static_cast<size_t>(m_width) * m_height * 3;
        const size_t count = size ? m_frames.size() / size : 0;
        if (count == 0)
            return false;
        const size_t shown = std::min(m_next++, count - 1);
        frame = {m_width, m_height, Bytes(m_frames.begin() + shown * size, m_frames.begin() + (shown + 1) * size)};
        return true;
    }

private:
    int m_width;
    int m_height;
    Bytes m_frames;
    size_t m_next = 0;
};

std::optional<SimulatedDevice> simulated_camera(int index) {
    const auto cameras = simulated_devices("camera");
    if (!cameras || index < 0 || static_cast<size_t>(index) >= cameras->size())
        return std::nullopt;
    return (*cameras)[index];
}

// Real sound: the ALSA default device.

class AlsaRecording final : public SoundRecording {
public:
    explicit AlsaRecording(snd_pcm_t* pcm) : m_pcm(pcm) {
        m_thread = std::thread([this] {
            int16_t buffer[1600];
            while (!m_stop) {
                const snd_pcm_sframes_t got = snd_pcm_readi(m_pcm, buffer, std::size(buffer));
                if (got < 0 && snd_pcm_recover(m_pcm, static_cast<int>(got), 1) < 0)
                    break;
                if (got > 0)
                    append(m_samples, ByteView(reinterpret_cast<const uint8_t*>(buffer), got * sizeof(int16_t)));
            }
        });
    }
    ~AlsaRecording() override { stop(); }

    Pcm stop() override {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_pcm)
            snd_pcm_close(std::exchange(m_pcm, nullptr));
        return {16000, 1, 16, std::move(m_samples)};
    }

private:
    snd_pcm_t* m_pcm;
    std::atomic<bool> m_stop = false;
    Bytes m_samples;
    std::thread m_thread;
};

class ScriptedRecording final : public SoundRecording {
public:
    explicit ScriptedRecording(SimulatedDevice microphone) : m_microphone(std::move(microphone)) {}

    Pcm stop() override {
        return {static_cast<int>(m_microphone.number("rate")), static_cast<int>(m_microphone.number("channels")),
                static_cast<int>(m_microphone.number("bits")),
                read_file(m_microphone.folder / (m_microphone.name + ".pcm")).value_or(Bytes())};
    }

private:
    SimulatedDevice m_microphone;
};

int alsa_capture_volume() {
    snd_mixer_t* mixer = nullptr;
    if (snd_mixer_open(&mixer, 0) < 0)
        return -1;
    int volume = -1;
    if (snd_mixer_attach(mixer, "default") == 0 && snd_mixer_selem_register(mixer, nullptr, nullptr) == 0 &&
        snd_mixer_load(mixer) == 0) {
        for (snd_mixer_elem_t* element = snd_mixer_first_elem(mixer); element && volume < 0;
             element = snd_mixer_elem_next(element)) {
            long low = 0, high = 0, value = 0;
            if (!snd_mixer_selem_has_capture_volume(element) ||
                snd_mixer_selem_get_capture_volume_range(element, &low, &high) != 0 ||
                snd_mixer_selem_get_capture_volume(element, SND_MIXER_SCHN_MONO, &value) != 0 || high <= low)
                continue;
            volume = static_cast<int>((value - low) * 100 / (high - low));
        }
    }
    snd_mixer_close(mixer);
    return volume;
}

}  // namespace

std::optional<std::vector<std::string>> camera_names() {
    std::vector<std::string> names;
    if (const auto cameras = simulated_devices("camera")) {
        for (const SimulatedDevice& camera : *cameras)
            names.push_back(camera.text("name"));
        return names;
    }
    for (const V4l2Camera& camera : v4l2_cameras())
        names.push_back(camera.name);
    return names;
}

bool camera_is_free(int index) {
    if (simulated_devices("camera"))
        return simulated_camera(index) && simulated_camera(index)->number("busy") == 0;
    const auto cameras = v4l2_cameras();
    if (index < 0 || static_cast<size_t>(index) >= cameras.size())
        return false;
    OpenCvSource probe(cameras[index].number);
    Frame frame;
    return probe.opened() && probe.read(frame);
}

std::unique_ptr<VideoSource> open_camera(int index) {
    if (simulated_devices("camera")) {
        const auto camera = simulated_camera(index);
        if (!camera || camera->number("busy") != 0)
            return nullptr;
        return std::make_unique<ScriptedSource>(
            static_cast<int>(camera->number("width")), static_cast<int>(camera->number("height")),
            read_file(camera->folder / (camera->name + ".frames")).value_or(Bytes()));
    }
    const auto cameras = v4l2_cameras();
    if (index < 0 || static_cast<size_t>(index) >= cameras.size())
        return nullptr;
    auto source = std::make_unique<OpenCvSource>(cameras[index].number);
    return source->opened() ? std::move(source) : nullptr;
}

int microphone_volume() {
    if (const auto microphones = simulated_devices("microphone"))
        return microphones->empty() ? -1 : static_cast<int>(microphones->front().number("volume"));
    return alsa_capture_volume();
}

std::unique_ptr<SoundRecording> start_recording() {
    if (const auto microphones = simulated_devices("microphone"))
        return microphones->empty() ? nullptr : std::make_unique<ScriptedRecording>(microphones->front());
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_CAPTURE, 0) < 0)
        return nullptr;
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, 16000, 1, 500000) < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    return std::make_unique<AlsaRecording>(pcm);
}

}  // namespace media
