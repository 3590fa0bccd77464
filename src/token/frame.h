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

/// Connected devices. A handle is the address of its object, and is found only while it is listed here.
std::shared_ptr<GMDev> device_of(DEVHANDLE handle);
void add_device(const std::shared_ptr<GMDev>& device);
bool remove_device(DEVHANDLE handle);
/// The connected device whose handle table holds the handle, or null.
std::shared_ptr<GMDev> ownerOf(HANDLE handle);
/// Every connected device that reaches this token, for dropping what a deleted application left behind.
std::vector<std::shared_ptr<GMDev>> devices_on(const std::string& device_name);

/// A call that works on one device: it holds the device lock from construction to its end, and the device was
/// still connected and present after the lock was taken.
class DeviceCall {
public:
    explicit DeviceCall(DEVHANDLE handle);
    DeviceCall(const DeviceCall&) = delete;
    DeviceCall& operator=(const DeviceCall&) = delete;

    GMDev& gm() const { return *m_gm; }
    AbstractDev& device() const { return *m_device; }
    const std::shared_ptr<GMDev>& shared() const { return m_gm; }

private:
    std::shared_ptr<GMDev> m_gm;
    std::shared_ptr<AbstractDev> m_device;
    platform::NamedLock::Guard m_lock;
};

/// The same for an application handle; also refused once the application was deleted.
class AppCall {
public:
    explicit AppCall(HAPPLICATION handle);
    AppCall(const AppCall&) = delete;
    AppCall& operator=(const AppCall&) = delete;

    GMApp& app() const { return *m_app; }
    GMDev& gm() const { return *m_gm; }
    AbstractDev& device() const { return *m_device; }

private:
    std::shared_ptr<GMDev> m_gm;
    std::shared_ptr<GMApp> m_app;
    std::shared_ptr<AbstractDev> m_device;
    platform::NamedLock::Guard m_lock;
};

/// The same for a container handle, which is checked against the containers of every open application.
class ContainerCall {
public:
    explicit ContainerCall(HCONTAINER handle, bool lock = true);
    ContainerCall(const ContainerCall&) = delete;
    ContainerCall& operator=(const ContainerCall&) = delete;

    Container& container() const { return *m_container; }
    GMApp& app() const { return *m_app; }
    GMDev& gm() const { return *m_gm; }
    AbstractDev& device() const { return *m_device; }

private:
    std::shared_ptr<GMDev> m_gm;
    std::shared_ptr<GMApp> m_app;
    std::shared_ptr<Container> m_container;
    std::shared_ptr<AbstractDev> m_device;
    std::optional<platform::NamedLock::Guard> m_lock;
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
