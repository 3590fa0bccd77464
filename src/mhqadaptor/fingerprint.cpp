/*
 * Takes one print through an agent on the session bus: it opens the sensor, polls for a finger,
 * fetches the raw grey image, rates it and encodes it as BMP. The order matters, since the sensor
 * calls need the handle that `open` stores. A failure up to the image yields nothing, whereas a
 * missing rating library only makes the score 0.
 */
#include "fingerprint.h"

#include <QDBusInterface>
#include <QImage>
#include <thread>

#include "FingerFeat.h"
#include "KaveAgentBus.h"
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
constexpr int kAnyAddress = -1;
// One byte per pixel, so the width also serves as the row stride of the grey image.
constexpr int32_t kImageSize = kFingerprintWidth * kFingerprintHeight;
constexpr size_t kPasswordSize = 4;

/// The sensor, through the fingerprint agent on the session bus, open for as long as this lives.
class Sensor {
public:
    bool open() {
        m_agent = std::make_unique<QDBusInterface>(kKaveAgentService, kKaveAgentPath, kKaveAgentInterface,
                                                   QDBusConnection::sessionBus());
        if (!m_agent->isValid()) {
            QZ_LOG(kError) << "the fingerprint agent cannot be reached";
            return false;
        }
        // A good reply holds exactly two arguments: the result, where 0 is success, and then the
        // device handle.
        const QDBusMessage opened = m_agent->call("PSOpenDeviceExPtr", kDeviceType, kPort, kBaudIndex, kPackageSize, 0);
        if (opened.type() != QDBusMessage::ReplyMessage || opened.arguments().size() != 2 ||
            opened.arguments()[0].toInt() != 0) {
            QZ_LOG(kError) << "open fingerprint sensor failed";
            return false;
        }
        // Stored before the password is checked, so the destructor closes the device even when the
        // password is refused.
        m_handle = opened.arguments()[1].toInt();
        const auto password = platform::secrets::key("SensorPassword");
        QByteArray given;
        // A missing password or one of another length goes out as empty bytes, and the sensor's
        // answer decides.
        if (password && password->size() == kPasswordSize)
            given = QByteArray(reinterpret_cast<const char*>(password->view().data()), kPasswordSize);
        const bool accepted = result_of(m_agent->call("PSVfyPwdPtr", *m_handle, kAnyAddress, given)) == 0;
        given.fill('\0');
        if (!accepted)
            QZ_LOG(kError) << "the fingerprint sensor refused its password";
        return accepted;
    }

    ~Sensor() {
        // If opening failed there is no handle, and so nothing to close.
        if (m_handle)
            m_agent->call("PSCloseDeviceExPtr", *m_handle);
    }

    bool finger_present() { return result_of(m_agent->call("PSGetImagePtr", *m_handle, kAnyAddress)) == 0; }

    std::optional<Bytes> image() {
        const QDBusMessage reply = m_agent->call("PSUpImagePtr", *m_handle, kAnyAddress);
        if (result_of(reply) != 0 || reply.arguments().size() != 2)
            return std::nullopt;
        const QByteArray image = reply.arguments()[1].toByteArray();
        // The rating function gets only a pointer and `QImage` only the dimensions, so neither can
        // notice a short buffer. Any other size must stop here.
        if (image.size() != kImageSize) {
            QZ_LOG(kError) << "fingerprint image of " << image.size() << " bytes refused";
            return std::nullopt;
        }
        return Bytes(image.begin(), image.end());
    }

private:
    // An error reply or an empty one becomes -1, so it cannot be mistaken for the 0 that means
    // success.
    static int result_of(const QDBusMessage& reply) {
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().empty() ? reply.arguments()[0].toInt()
                                                                                        : -1;
    }

    std::unique_ptr<QDBusInterface> m_agent;
    std::optional<int> m_handle;
};

// `begin` has to run before a print is rated. A result of 0 can also mean that the library or one
// of its functions was not found.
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
    if (!sensor.open())
        return std::nullopt;
    const platform::Deadline deadline = std::chrono::milliseconds(std::max(patience_ms, 0));
    // The deadline is tested only after a failed look, so even a patience of 0 gives the finger
    // one chance. With 30000 ms and a poll of 100 ms there are at most about 300 looks.
    while (!sensor.finger_present()) {
        if (deadline.passed()) {
            QZ_LOG(kError) << "no finger on the sensor";
            return std::nullopt;
        }
        // At least 1 ms passes between looks, so a poll time of 0 does not become a busy loop.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max(poll_ms, 1)));
    }
    const auto image = sensor.image();
    if (!image)
        return std::nullopt;
    Fingerprint print{"BMP", {}, quality_of(folder, *image)};
    QZ_LOG(kInfo) << "fingerprint quality score: " << print.score;
    // This `QImage` only refers to the bytes in `image`, which must outlive it; the encoding below
    // is done before either goes away.
    const QImage grey(image->data(), kFingerprintWidth, kFingerprintHeight, kFingerprintWidth,
                      QImage::Format_Grayscale8);
    print.image = ui::encode_image(grey, ui::ImageFormat::kBmp);
    return print;
}
