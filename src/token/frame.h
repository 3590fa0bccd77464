#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <mutex>

#include "GmToken.h"
#include "objects.h"
#include "trace.h"

/// What every export stands on: its trace scope, its checks, the device lock, and the error exit. A failing step
/// throws a Failure with its code; the frame catches it, and anything else, and returns a code.
namespace token {

struct Failure {
    uint32_t code;
};

[[noreturn]] inline void fail(uint32_t code) {
    throw Failure{code};
}
inline void require(bool condition, uint32_t code) {
    if (!condition)
        fail(code);
}
inline void require_arguments(std::initializer_list<const void*> pointers, uint32_t code = SAR_INVALIDPARAMERR) {
    for (const void* pointer : pointers)
        require(pointer != nullptr, code);
}

constexpr const char* kExceptionText = "Exception occup[File:%s,Line:%d]";

/// Runs the body of an export inside a scope named by its call text. `fallback` answers an unexpected exception.
/// `exception_text` is a format of the file and the line, for the trace. Without `shows_result` the Exit line ends
/// at the call text.
uint32_t exported(std::string call_text, uint32_t fallback, const std::function<uint32_t(const LogFunc&)>& body,
                  const char* exception_text = kExceptionText, bool shows_result = true);

/// Connected devices. A device handle is a value of fresh_handle, found only while its device is listed here.
std::shared_ptr<GMDev> device_of(DEVHANDLE handle);
void add_device(const std::shared_ptr<GMDev>& device);
bool remove_device(DEVHANDLE handle);
/// The connected device whose handle table holds the handle, or null.
std::shared_ptr<GMDev> ownerOf(HANDLE handle);
/// Every connected device that reaches this token, for dropping what a deleted application left behind.
std::vector<std::shared_ptr<GMDev>> devices_on(const std::string& device_name);

/// What every call on a device's objects stands on: the device, held under its lock until the call ends. The call
/// finds its object before it waits for the lock and must find it again once it has it, as the object may have been
/// closed, or the device disconnected, while it waited.
class DeviceHold {
public:
    DeviceHold(const DeviceHold&) = delete;
    DeviceHold& operator=(const DeviceHold&) = delete;

    GMDev& gm() const { return *m_gm; }
    AbstractDev& device() const { return *m_device; }

protected:
    /// SAR_INVALIDHANDLEERR when no connected device owns the handle.
    explicit DeviceHold(std::shared_ptr<GMDev> gm);
    ~DeviceHold() = default;

    /// Takes the device lock, then asks `found_again` whether the call's object is still what it was.
    void take_lock(const std::function<bool()>& found_again);
    /// SAR_DEVICE_REMOVED once the token has gone.
    void require_present() const;

private:
    std::shared_ptr<GMDev> m_gm;
    std::shared_ptr<AbstractDev> m_device;
    std::optional<platform::NamedLock::Guard> m_lock;
};

struct ContainerOwner;

/// A call on a device handle.
class DeviceCall : public DeviceHold {
public:
    explicit DeviceCall(DEVHANDLE handle);
};

/// A call on an application handle; refused once the application was deleted.
class AppCall : public DeviceHold {
public:
    explicit AppCall(HAPPLICATION handle);

    GMApp& app() const { return *m_app; }

private:
    AppCall(const std::shared_ptr<GMDev>& gm, HAPPLICATION handle);

    std::shared_ptr<GMApp> m_app;
};

/// A call on a container handle, which is looked for among the containers of every open application. Under the
/// device lock, its application's DF is selected again and the container's information read again: a handle whose
/// container was deleted, through any handle or in another process, answers SAR_INVALIDHANDLEERR.
class ContainerCall : public DeviceHold {
public:
    explicit ContainerCall(HCONTAINER handle);

    Container& container() const { return *m_container; }
    GMApp& app() const { return *m_app; }

private:
    ContainerCall(ContainerOwner owner, HCONTAINER handle);

    std::shared_ptr<GMApp> m_app;
    std::shared_ptr<Container> m_container;
};

/// A caller's buffer whose length brings in its capacity and takes out the length of the result.
/// Gives SAR_BUFFER_TOO_SMALL, with the length, when the result does not fit; with no buffer only the length.
uint32_t put_output(ByteView result, uint8_t* buffer, uint32_t* length);
/// SAR_BUFFER_TOO_SMALL, with the size that is needed, when the capacity in `length` is below `size`.
inline void require_room(uint32_t* length, size_t size) {
    if (*length < size) {
        *length = static_cast<uint32_t>(size);
        fail(SAR_BUFFER_TOO_SMALL);
    }
}

/// A list of names, each ended by a zero byte, and one more zero byte.
Bytes name_list(const std::vector<std::string>& names);

/// The caller's text, bounded so that a missing terminator cannot run away.
std::string caller_text(const char* text, size_t longest = 65536);

}  // namespace token
