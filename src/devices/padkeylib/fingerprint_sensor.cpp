/*
 * Opens and closes a fingerprint sensor through the KaveAPIEx library, which is bound at run time
 * on each open. The two exports share one Sensor, whose mutex is held for the whole attempt, so a
 * close waits until a running open has finished. m_handle has a value only while a device is open.
 */
#include <mutex>
#include <thread>

#include "KaveAPIEx.h"
#include "PadKeyLib.h"
#include "platform/library.h"
#include "platform/secrets.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 30s;
constexpr auto kRetryInterval = 300ms;
constexpr int32_t kDeviceType = 2;
constexpr int32_t kPort = 1;
constexpr int32_t kBaudIndex = 6;
constexpr int32_t kPackageSize = 2;
constexpr uint32_t kAnyAddress = 0xFFFFFFFF;
constexpr size_t kPasswordSize = 4;

class Sensor {
public:
    bool open() {
        const std::scoped_lock lock(m_mutex);
        // Must come before load(), which replaces the library and the m_close pointer that the old
        // handle still needs.
        release();
        const auto password = platform::secrets::key("SensorPassword");
        // PSVfyPwd gets a bare pointer without a length, so the size is checked here.
        if (!load() || !password || password->size() != kPasswordSize)
            return false;
        for (const platform::Deadline deadline = kPatience; !deadline.passed();) {
            if (try_to_open(password->view()))
                return true;
            std::this_thread::sleep_for(kRetryInterval);
        }
        return false;
    }

    void close() {
        const std::scoped_lock lock(m_mutex);
        release();
    }

private:
    bool load() {
        m_library = platform::Library::named("KaveAPIEx");
        return m_library.bind(m_open, "PSOpenDeviceEx") && m_library.bind(m_verify, "PSVfyPwd") &&
               m_library.bind(m_close, "PSCloseDeviceEx");
    }

    bool try_to_open(ByteView password) {
        int32_t handle = 0;
        if (m_open(&handle, kDeviceType, kPort, kBaudIndex, kPackageSize, 0) != 0)
            return false;
        // Stored before the password is verified, so that release() closes the device when it is
        // refused; has_value() then tells the outcome.
        m_handle = handle;
        if (m_verify(handle, kAnyAddress, password.data()) != 0)
            release();
        return m_handle.has_value();
    }

    void release() {
        if (const auto handle = std::exchange(m_handle, std::nullopt))
            m_close(*handle);
    }

    std::mutex m_mutex;
    platform::Library m_library;
    decltype(PSOpenDeviceEx)* m_open = nullptr;
    decltype(PSVfyPwd)* m_verify = nullptr;
    decltype(PSCloseDeviceEx)* m_close = nullptr;
    std::optional<int32_t> m_handle;
};

Sensor g_sensor;

}  // namespace

int32_t openFPDevice() {
    return g_sensor.open();
}

int32_t closeFPDevice() {
    g_sensor.close();
    return 1;
}
