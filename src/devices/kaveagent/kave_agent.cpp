#include "kave_agent.h"

#include "platform/named_lock.h"

namespace {

constexpr const char* kSensorLock = "{5C29A2D9-5EFF-40a4-AA99-54EBBFFDCD3C}";
constexpr size_t kPasswordPadding = 1024;

}  // namespace

KaveAgent::KaveAgent(const platform::Path& library) : m_library(platform::Library::at(library)) {
    m_library.bind(m_open, "PSOpenDeviceEx");
    m_library.bind(m_verify, "PSVfyPwd");
    m_library.bind(m_close, "PSCloseDeviceEx");
    m_library.bind(m_get_image, "PSGetImage");
    m_library.bind(m_up_image, "PSUpImage");
}

template <typename Call>
int32_t KaveAgent::serialised(Call call) {
    // Without the lock the call still goes: the sensor is then shared as the library allows.
    const platform::NamedLock::Guard lock{platform::NamedLock(kSensorLock)};
    return call();
}

int32_t KaveAgent::open_device(int32_t& handle, int32_t type, int32_t port, int32_t baud, int32_t package,
                               int32_t number) {
    if (!m_open)
        return kMissing;
    return serialised([&] { return m_open(&handle, type, port, baud, package, number); });
}

int32_t KaveAgent::verify_password(int32_t handle, int32_t address, ByteView password) {
    if (!m_verify)
        return kMissing;
    Bytes padded(password.begin(), password.end());
    padded.resize(password.size() + kPasswordPadding, 0);
    const int32_t result = serialised([&] { return m_verify(handle, static_cast<uint32_t>(address), padded.data()); });
    wipe(padded.data(), padded.size());
    return result;
}

int32_t KaveAgent::close_device(int32_t handle) {
    return m_close ? serialised([&] { return m_close(handle); }) : kMissing;
}

int32_t KaveAgent::get_image(int32_t handle, int32_t address) {
    return m_get_image ? serialised([&] { return m_get_image(handle, static_cast<uint32_t>(address)); }) : kMissing;
}

int32_t KaveAgent::up_image(int32_t handle, int32_t address, Bytes& image) {
    image.clear();
    if (!m_up_image)
        return kMissing;
    Bytes buffer(kImageRoom + kPasswordPadding, 0);
    int32_t length = kImageRoom;
    const int32_t result =
        serialised([&] { return m_up_image(handle, static_cast<uint32_t>(address), buffer.data(), &length); });
    if (result != 0)
        return result;
    // A library that claims more than the room it was given, or less than nothing, has given no image.
    if (length < 0 || length > kImageRoom)
        return kMissing;
    image.assign(buffer.begin(), buffer.begin() + length);
    return 0;
}
