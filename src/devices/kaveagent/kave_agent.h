#pragma once

#include <cstdint>
#include <optional>

#include "KaveAPIEx.h"
#include "platform/bytes.h"
#include "platform/library.h"

/// The fingerprint agent: each call goes to the sensor maker's library, one at a time across all agents of this user.
/// Every result is the library's, or kMissing when it lacks the function. The sensor's handle lives in the client.
class KaveAgent {
public:
    static constexpr int32_t kMissing = -1;
    /// Room for an image, and the most that the library may report having written.
    static constexpr int32_t kImageRoom = 1 << 20;

    /// The library is looked for at `library` (a path relative to the program folder, or absolute). A missing library
    /// or function is no error here: the calls that need it give kMissing.
    explicit KaveAgent(const platform::Path& library = "libKaveAPIEx.so");

    int32_t open_device(int32_t& handle, int32_t type, int32_t port, int32_t baud, int32_t package, int32_t number);
    /// The library always sees the password followed by at least 1024 zero bytes.
    int32_t verify_password(int32_t handle, int32_t address, ByteView password);
    int32_t close_device(int32_t handle);
    int32_t get_image(int32_t handle, int32_t address);
    /// The image only on success.
    int32_t up_image(int32_t handle, int32_t address, Bytes& image);

private:
    template <typename Call>
    int32_t serialised(Call call);

    platform::Library m_library;
    decltype(PSOpenDeviceEx)* m_open = nullptr;
    decltype(PSVfyPwd)* m_verify = nullptr;
    decltype(PSCloseDeviceEx)* m_close = nullptr;
    decltype(PSGetImage)* m_get_image = nullptr;
    decltype(PSUpImage)* m_up_image = nullptr;
};
