#pragma once

#include <memory>
#include <string>

#include "media_devices.h"
#include "platform/file.h"

namespace media {

enum SoundResult {
    kSoundOk = 0,
    kNoMicrophone = -20000,
    kCannotRecord = -10010,
    kRecordingNotSaved = -10011,
    kTooQuiet = -20002,
    kNoSoundText = -30001,
};

/// A WAV file of the samples.
Bytes wav_file(const Pcm& pcm);

/// The span between the lowest sample at or below zero and the highest above it; -1 when the file is not PCM WAV.
int64_t wav_level(ByteView wav);

/// One recording at a time, kept as the Base64 of its WAV file.
class Recorder {
public:
    int start(const platform::Path& save_path);
    int stop();
    const std::string& text() const { return m_text; }

private:
    std::unique_ptr<SoundRecording> m_recording;
    platform::Path m_save_path;
    std::string m_text;
};

}  // namespace media
