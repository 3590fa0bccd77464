#include "sound.h"

#include <algorithm>

#include "common/base64.h"
#include "common/log.h"

namespace media {
namespace {

constexpr int kQuietest = 4;
constexpr uint16_t kPcmFormat = 1;

/// Reads a little-endian WAV file from the front, refusing to pass its end.
class Reader {
public:
    explicit Reader(ByteView bytes) : m_bytes(bytes) {}

    bool tag(std::string_view expected) { return take(4) && as_text(m_bytes.subspan(m_at - 4, 4)) == expected; }
    std::optional<uint32_t> u32() {
        return take(4) ? std::optional(load_le<uint32_t>(m_bytes.subspan(m_at - 4))) : std::nullopt;
    }
    std::optional<uint16_t> u16() {
        return take(2) ? std::optional(load_le<uint16_t>(m_bytes.subspan(m_at - 2))) : std::nullopt;
    }
    bool skip(size_t count) { return take(count); }
    ByteView rest(size_t count) const { return m_bytes.subspan(m_at, std::min(count, m_bytes.size() - m_at)); }

private:
    bool take(size_t count) {
        if (m_bytes.size() - m_at < count)
            return false;
        m_at += count;
        return true;
    }

    ByteView m_bytes;
    size_t m_at = 0;
};

int64_t sample_at(ByteView data, size_t at, int bytes) {
    switch (bytes) {
        case 1: return static_cast<int64_t>(data[at]) - 128;
        case 2: return static_cast<int16_t>(load_le<uint16_t>(data.subspan(at)));
        case 3: {
            const int32_t value = data[at] | data[at + 1] << 8 | data[at + 2] << 16;
            return value >= 0x800000 ? value - 0x1000000 : value;
        }
        default: return static_cast<int32_t>(load_le<uint32_t>(data.subspan(at)));
    }
}

}  // namespace

Bytes wav_file(const Pcm& pcm) {
    const auto block = static_cast<uint16_t>(pcm.channels * pcm.bits / 8);
    Bytes wav = to_bytes("RIFF");
    append_le<uint32_t>(wav, static_cast<uint32_t>(36 + pcm.samples.size()));
    append(wav, "WAVEfmt ");
    append_le<uint32_t>(wav, 16);
    append_le<uint16_t>(wav, kPcmFormat);
    append_le<uint16_t>(wav, static_cast<uint16_t>(pcm.channels));
    append_le<uint32_t>(wav, static_cast<uint32_t>(pcm.rate));
    append_le<uint32_t>(wav, static_cast<uint32_t>(pcm.rate) * block);
    append_le<uint16_t>(wav, block);
    append_le<uint16_t>(wav, static_cast<uint16_t>(pcm.bits));
    append(wav, "data");
    append_le<uint32_t>(wav, static_cast<uint32_t>(pcm.samples.size()));
    append(wav, pcm.samples);
    return wav;
}

int64_t wav_level(ByteView wav) {
    Reader reader(wav);
    if (!reader.tag("RIFF") || !reader.u32() || !reader.tag("WAVE") || !reader.tag("fmt "))
        return -1;
    const auto format_size = reader.u32();
    const auto format = reader.u16();
    const auto channels = reader.u16();
    if (!format_size || format != kPcmFormat || !channels || !reader.u32() || !reader.u32() || !reader.u16())
        return -1;
    const auto bits = reader.u16();
    if (!bits || (*bits != 8 && *bits != 16 && *bits != 24 && *bits != 32))
        return -1;
    if (*format_size == 18) {
        const auto extra = reader.u16();
        if (!extra || !reader.skip(*extra))
            return -1;
    }
    if (reader.tag("fact")) {
        const auto fact_size = reader.u32();
        if (!fact_size || !reader.skip(*fact_size) || !reader.tag("data"))
            return -1;
    } else {
        Reader again(wav);
        again.skip(20 + static_cast<size_t>(*format_size));
        reader = again;
        if (!reader.tag("data"))
            return -1;
    }
    const auto data_size = reader.u32();
    if (!data_size)
        return -1;
    const ByteView data = reader.rest(*data_size);
    const int bytes = *bits / 8;
    int64_t lowest = 0;
    int64_t highest = 0;
    for (size_t at = 0; at + bytes <= data.size(); at += bytes) {
        const int64_t sample = sample_at(data, at, bytes);
        sample <= 0 ? lowest = std::min(lowest, sample) : highest = std::max(highest, sample);
    }
    return highest - lowest;
}

int Recorder::start(const platform::Path& save_path) {
    QZ_LOG(kInfo) << "startAudio:" << save_path;
    QZ_LOG(kInfo) << "getMicVolume start";
    const int volume = microphone_volume();
    QZ_LOG(kInfo) << "getMicVolume: " << volume;
    if (volume < 0) {
        QZ_LOG(kError) << "no mic";
        return kNoMicrophone;
    }
    m_text.clear();
    m_save_path = save_path;
    m_recording.reset();
    m_recording = start_recording();
    return m_recording ? kSoundOk : kCannotRecord;
}

int Recorder::stop() {
    if (!m_recording)
        return kRecordingNotSaved;
    const Bytes wav = wav_file(std::exchange(m_recording, nullptr)->stop());
    QZ_LOG(kInfo) << "Audio save path:" << m_save_path;
    if (!m_save_path.empty() && !platform::replace_file(m_save_path, wav)) {
        QZ_LOG(kError) << "Audio save result -10011";
        m_save_path.clear();
        return kRecordingNotSaved;
    }
    QZ_LOG(kInfo) << "Audio save result 0";
    m_text = base64_encode(wav);
    QZ_LOG(kInfo) << "m_base64Str length: " << m_text.size();
    const int64_t level = wav_level(wav);
    QZ_LOG(kInfo) << "waveValue:" << level;
    if (level > kQuietest)
        return kSoundOk;
    QZ_LOG(kError) << "waveValue is too low";
    return kTooQuiet;
}

}  // namespace media
