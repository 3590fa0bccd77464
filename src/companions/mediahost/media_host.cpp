#include <QApplication>
#include <atomic>
#include <opencv2/videoio.hpp>
#include <thread>

#include "MHQMediaHost.h"
#include "camera.h"
#include "common/app_folders.h"
#include "common/base64.h"
#include "common/log.h"
#include "host_target.h"
#include "photo_dialog.h"
#include "sound.h"

namespace {

using namespace std::chrono_literals;

constexpr double kDeclaredFramesPerSecond = 15;
constexpr auto kFramePause = 100ms;

/// Gives a caller text in a buffer that the object keeps until the next call of the kind.
void hand_out(std::string text, std::string& kept, char** out, long& length) {
    kept = std::move(text);
    *out = kept.data();
    length = static_cast<long>(kept.size());
}

/// The video recording: its writer and the thread that feeds it.
class Video {
public:
    ~Video() { stop(); }

    int start(media::Camera& camera, const std::string& path) {
        stop();
        media::Frame frame;
        if (!camera.frame(frame))
            return media::kNoCamera;
        m_writer = std::make_unique<cv::VideoWriter>(path, cv::VideoWriter::fourcc('X', 'V', 'I', 'D'),
                                                     kDeclaredFramesPerSecond, cv::Size(frame.width, frame.height));
        if (!m_writer->isOpened()) {
            m_writer.reset();
            return media::kNoCamera;
        }
        write(frame);
        QZ_LOG(kInfo) << "thread begin";
        m_stop = false;
        m_thread = std::thread([this, &camera] {
            media::Frame next;
            while (!m_stop && camera.frame(next)) {
                write(next);
                QZ_LOG(kInfo) << "video frame written";
                std::this_thread::sleep_for(kFramePause);
            }
        });
        return media::kCameraOk;
    }

    /// The thread has ended before the writer is released.
    void stop() {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
            QZ_LOG(kInfo) << "thread end";
        }
        m_writer.reset();
    }

private:
    void write(media::Frame& frame) {
        const cv::Mat picture(frame.height, frame.width, CV_8UC3, frame.bgr.data());
        m_writer->write(picture);
    }

    std::unique_ptr<cv::VideoWriter> m_writer;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

/// One camera and one recording for the whole library.
struct Module {
    Module() {
        open_module_log("MHQMediaHost.log", "");
        QZ_LOG(kInfo) << "start log";
    }

    media::Camera camera{media::CameraSettings::read(get_module_folder() / "MHQMediaHost.ini"),
                         platform::system_clock()};
    Video video;
};

Module& module() {
    static Module instance;
    return instance;
}

}  // namespace

struct MHQMediahostWindow::State {
    bool preview = false;
    bool holds_camera = false;
    std::string image_text;
    std::string photo_text;  ///< of the last photo dialog
    std::string audio_text;
    media::Recorder recorder;
    media::HostTarget host;
};

MHQMediahostWindow::MHQMediahostWindow() : m_state(std::make_unique<State>()) {
    module();
}

MHQMediahostWindow::~MHQMediahostWindow() {
    QZ_LOG(kInfo) << "~MHQMediahostWindow()";
    closeCamera();
}

std::vector<std::string> MHQMediahostWindow::camera_names() {
    return media::camera_names().value_or(std::vector<std::string>());
}

int MHQMediahostWindow::openCamera() {
    const int result = module().camera.open();
    m_state->holds_camera = m_state->holds_camera || result == media::kCameraOk;
    QZ_LOG(kInfo) << "end openCamera: " << result;
    return result;
}

int MHQMediahostWindow::closeCamera() {
    if (std::exchange(m_state->holds_camera, false)) {
        module().video.stop();
        module().camera.close();
        m_state->host.show_closed();
    }
    return 0;
}

int MHQMediahostWindow::setActiveXWnd(platform::WindowHandle window, int left, int top, int right, int bottom) {
    if (!m_state->host.set(window, QRect(left, top, right - left, bottom - top)))
        QZ_LOG(kWarn) << "setActiveXWnd: no window to show the camera in";
    return 0;
}

int MHQMediahostWindow::showProview(bool show, bool second) {
    m_state->preview = show;
    if (!show || second)
        return 0;
    if (m_state->host.present()) {
        media::Frame frame;
        if (module().camera.frame(frame))
            m_state->host.show(frame);
    } else if (QApplication::instance()) {
        media::PhotoDialog dialog(module().camera, QApplication::activeWindow());
        dialog.exec();
        m_state->photo_text = dialog.photo();
    }
    return 0;
}

int MHQMediahostWindow::captureFileImage(const char* path, int format, int) {
    QZ_LOG(kInfo) << "captureFileImage start:" << (path ? path : "");
    if (!path || !*path)
        return media::kCannotSave;
    Bytes encoded;
    const int result = module().camera.photo(media::photo_format(format), encoded);
    if (result != media::kCameraOk)
        return result;
    if (!platform::replace_file(path, encoded))
        return media::kCannotSave;
    QZ_LOG(kInfo) << "captureFileImage end";
    return media::kCameraOk;
}

int MHQMediahostWindow::captureMemImage(char** out, long& length, int format, int compress) {
    QZ_LOG(kInfo) << "captureMemImage start, fmt: " << format << ", compress: " << compress;
    if (!out)
        return media::kNoFrame;
    Bytes encoded;
    if (module().camera.photo(media::photo_format(format), encoded) != media::kCameraOk || encoded.empty())
        return m_state->preview ? media::kNoPictureInPreview : media::kNoFrame;
    hand_out(base64_encode(encoded), m_state->image_text, out, length);
    QZ_LOG(kInfo) << "captureMemImage end";
    return media::kCameraOk;
}

int MHQMediahostWindow::startVideo(const char* path, int, int) {
    return path && *path ? module().video.start(module().camera, path) : media::kNoCamera;
}

int MHQMediahostWindow::stopVideo() {
    module().video.stop();
    return 0;
}

int MHQMediahostWindow::startAudio(const char* path, int, int) {
    return m_state->recorder.start(path ? platform::Path(path) : platform::Path());
}

int MHQMediahostWindow::stopAudio() {
    return m_state->recorder.stop();
}

int MHQMediahostWindow::getMemAudio(char** out, long& length) {
    length = 0;
    if (!out || m_state->recorder.text().empty())
        return media::kNoSoundText;
    hand_out(m_state->recorder.text(), m_state->audio_text, out, length);
    return media::kSoundOk;
}
