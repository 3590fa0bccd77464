#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/message_port.h"

/// Photos, video and voice of the signer. One camera and one recording serve all objects of a process; use them from
/// one thread. Buffers handed out stay the object's until the next call of the same kind.
///
/// Camera results: 0; -10001 no camera could be opened (or, for a photo, none is open); -10002 the cameras cannot be
/// listed, or the only camera allowed is missing; -10003 no picture; -10004 the camera is in use, or gone; -10005 no
/// picture while previewing; -10007 the picture cannot be encoded; -10009 it cannot be saved.
/// Sound results: 0; -20000 no microphone; -10010 nothing can record; -10011 the recording cannot be saved;
/// -20002 the recording is too quiet (it is still kept); -30001 no recording.
class __attribute__((visibility("default"))) MHQMediahostWindow {
public:
    MHQMediahostWindow();
    MHQMediahostWindow(const MHQMediahostWindow&) = delete;
    MHQMediahostWindow& operator=(const MHQMediahostWindow&) = delete;
    ~MHQMediahostWindow();

    /// The names of the cameras, in the order in which they are tried; empty when none can be listed.
    static std::vector<std::string> camera_names();

    int openCamera();
    /// Always 0. With a host rectangle, that turns black and says "VideoClosed".
    int closeCamera();
    /// Makes the rectangle (left, top, right, bottom, in the window's pixels) of a window of this process the place
    /// for previews and the closed camera's notice, in place of the photo dialog. 0.
    int setActiveXWnd(platform::WindowHandle window, int left, int top, int right, int bottom);
    /// Sets whether a preview is meant, which chooses the code of a missing picture. With `show` and without
    /// `second`, the host rectangle shows the camera's current picture, or without one the photo dialog shows it
    /// until the person takes a photo and finishes. 0.
    int showProview(bool show, bool second);

    /// Format 0 JPEG, 1 GIF, 2 BMP, 3 PNG; any other JPEG.
    int captureFileImage(const char* path, int format, int unused);
    /// The Base64 of the encoded picture.
    int captureMemImage(char** out, long& length, int format, int compress);

    /// Records the camera at 15 frames a second into an XVID file, until stopVideo.
    int startVideo(const char* path, int unused1, int unused2);
    int stopVideo();

    /// With a path, a copy of the WAV file is left there.
    int startAudio(const char* path, int unused1, int unused2);
    int stopAudio();
    int getMemAudio(char** out, long& length);

private:
    struct State;
    std::unique_ptr<State> m_state;
};
