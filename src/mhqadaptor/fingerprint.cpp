#include "fingerprint.h"

#include <QImage>
#include <thread>

#include "FingerFeat.h"
#include "KaveAPIEx.h"
#include "common/log.h"
#include "platform/descriptor.h"
#include "platform/library.h"
#include "platform/secrets.h"
#include "ui/image.h"

namespace {

constexpr int32_t kDeviceType = 2;
constexpr int32_t kPort = 0;
constexpr int32_t kBaudIndex = 6;
constexpr int32_t kPackageSize = 2;
constexpr uint32_t kAnyAddress = 0xFFFFFFFF;
constexpr int32_t kImageRoom = 1 << 20;
constexpr int32_t kImageSize = kFingerprintWidth * kFingerprintHeight;
constexpr size_t kPasswordSize = 4;

/// The sensor's library, open for as long as it lives.
class Sensor {
public:
    bool open(const platform::Path& folder) {
        const auto password = platform::secrets::key("SensorPassword");
        m_library = platform::Library::at(folder / "libKaveAPIEx.so");
        if (!m_library.bind(m_open, "PSOpenDeviceEx") || !m_library.bind(m_verify, "PSVfyPwd") ||
            !m_library.bind(m_close, "PSCloseDeviceEx") || !m_library.bind(m_get_image, "PSGetImage") ||
            !m_library.bind(m_up_image, "PSUpImage")) {
            QZ_LOG(kError) << "the fingerprint sensor's library is missing";
            return false;
        }
        int32_t handle = 0;
        if (m_open(&handle, kDeviceType, kPort, kBaudIndex, kPackageSize, 0) != 0) {
            QZ_LOG(kError) << "open fingerprint sensor failed";
            return false;
        }
        m_handle = handle;
        Bytes padded(kPasswordSize + 1024, 0);
        if (password && password->size() == kPasswordSize)
            std::copy(password->view().begin(), password->view().end(), padded.begin());
        if (m_verify(handle, kAnyAddress, padded.data()) != 0) {
            QZ_LOG(kError) << "the fingerprint sensor refused its password";
            return false;
        }
        return true;
    }

    ~Sensor() {
        if (m_handle)
            m_close(*m_handle);
    }

    bool finger_present() { return m_get_image(*m_handle, kAnyAddress) == 0; }

    std::optional<Bytes> image() {
        Bytes buffer(kImageRoom);
        int32_t length = kImageRoom;
        if (m_up_image(*m_handle, kAnyAddress, buffer.data(), &length) != 0)
            return std::nullopt;
        // A length that the sensor reports is believed only within the buffer, and only for an image of its size.
        if (length != kImageSize) {
            QZ_LOG(kError) << "fingerprint image of " << length << " bytes refused";
            return std::nullopt;
        }
        buffer.resize(static_cast<size_t>(length));
        return buffer;
    }

private:
    platform::Library m_library;
    decltype(PSOpenDeviceEx)* m_open = nullptr;
    decltype(PSVfyPwd)* m_verify = nullptr;
    decltype(PSCloseDeviceEx)* m_close = nullptr;
    decltype(PSGetImage)* m_get_image = nullptr;
    decltype(PSUpImage)* m_up_image = nullptr;
    std::optional<int32_t> m_handle;
};

int quality_of(const platform::Path& folder, const Bytes& image) {
    const auto library = platform::Library::at(folder / "libFingerFeat.so");
    const auto begin = library.function<decltype(Fingerprint_Feature_Begin)>("Fingerprint_Feature_Begin");
    const auto score = library.function<decltype(Fingerprint_Quality_Score)>("Fingerprint_Quality_Score");
    if (!begin || !score) {
        QZ_LOG(kError) << "load FingerFeat failed";
        return 0;
    }
    begin();
    uint8_t value = 0;
    score(image.data(), &value);
    return value;
}

}  // namespace

std::optional<Fingerprint> take_fingerprint(const platform::Path& folder, int patience_ms, int poll_ms) {
    Sensor sensor;
    if (!sensor.open(folder))
        return std::nullopt;
    const platform::Deadline deadline = std::chrono::milliseconds(std::max(patience_ms, 0));
    while (!sensor.finger_present()) {
        if (deadline.passed()) {
            QZ_LOG(kError) << "no finger on the sensor";
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max(poll_ms, 1)));
    }
    const auto image = sensor.image();
    if (!image)
        return std::nullopt;
    Fingerprint print{"BMP", {}, quality_of(folder, *image)};
    QZ_LOG(kInfo) << "fingerprint quality score: " << print.score;
    const QImage grey(image->data(), kFingerprintWidth, kFingerprintHeight, kFingerprintWidth,
                      QImage::Format_Grayscale8);
    print.image = ui::encode_image(grey, ui::ImageFormat::kBmp);
    return print;
}
