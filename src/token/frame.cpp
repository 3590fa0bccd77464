/*
 * Gives the exported functions their common frame: exceptions become result codes, and handles are
 * resolved to devices, applications and containers under the device lock. A call runs its body
 * inside exported, where a DeviceCall, AppCall or ContainerCall first finds the object without the
 * device lock, then takes the lock and looks again, as the object may have gone while it waited.
 * The list of connected devices is shared and has its own mutex, which is held for short lookups
 * and not while waiting for a device. Further helpers read the caller's strings and fill the
 * caller's buffers.
 */
#include "frame.h"

#include <algorithm>
#include <cstring>

#include "discovery.h"

namespace token {
namespace {

/// The connected devices, in the order they were connected.
struct GMDevContainer {
    // Guards the vector alone; a device found under it lives on through its shared_ptr after the
    // mutex is released.
    std::mutex mutex;
    std::vector<std::shared_ptr<GMDev>> devices;
};

GMDevContainer& connected() {
    // Never destroyed: a caller may still hold handles while the process ends.
    static auto* instance = new GMDevContainer;
    return *instance;
}

}  // namespace

uint32_t exported(std::string call_text, uint32_t fallback, const std::function<uint32_t(const LogFunc&)>& body,
                  const char* exception_text, bool shows_result) {
    // Declared outside the scope, which holds a pointer to it and must not outlive it.
    uint32_t result = SAR_OK;
    try {
        devices::start();
        LogFunc scope(std::move(call_text));
        if (shows_result)
            scope.show_result(&result);
        // The inner try keeps the scope alive for the message about an unexpected exception. The
        // outer one catches what start, the log or that message itself throws, so no exception
        // leaves through the exported interface.
        try {
            result = body(scope);
        } catch (const Failure& failure) {
            result = failure.code;
        } catch (...) {
            scope.message(LogString(exception_text, __FILE__, __LINE__));
            result = fallback;
        }
    } catch (...) {
        result = fallback;
    }
    return result;
}

// Does not return null: an unknown handle throws SAR_INVALIDHANDLEERR, unlike ownerOf, which
// leaves the check to its caller.
std::shared_ptr<GMDev> device_of(DEVHANDLE handle) {
    GMDevContainer& list = connected();
    const std::scoped_lock lock(list.mutex);
    const auto found = std::ranges::find_if(list.devices, [&](const auto& d) { return d->handle() == handle; });
    require(found != list.devices.end(), SAR_INVALIDHANDLEERR);
    return *found;
}

void add_device(const std::shared_ptr<GMDev>& device) {
    GMDevContainer& list = connected();
    const std::scoped_lock lock(list.mutex);
    list.devices.push_back(device);
}

bool remove_device(DEVHANDLE handle) {
    GMDevContainer& list = connected();
    // Locals are destroyed in reverse order, so being declared before the lock is what makes this
    // one go after it.
    std::shared_ptr<GMDev> removed;  // destroyed outside the list's lock
    const std::scoped_lock lock(list.mutex);
    const auto found = std::ranges::find_if(list.devices, [&](const auto& d) { return d->handle() == handle; });
    if (found == list.devices.end())
        return false;
    removed = *found;
    list.devices.erase(found);
    return true;
}

std::shared_ptr<GMDev> ownerOf(HANDLE handle) {
    if (!handle)
        return nullptr;
    GMDevContainer& list = connected();
    const std::scoped_lock lock(list.mutex);
    for (const auto& device : list.devices)
        if (device->handles().find(handle))
            return device;
    return nullptr;
}

// Several connections to one device can exist side by side, and they share one device lock because
// it goes by name.
std::vector<std::shared_ptr<GMDev>> devices_on(const std::string& device_name) {
    GMDevContainer& list = connected();
    const std::scoped_lock lock(list.mutex);
    std::vector<std::shared_ptr<GMDev>> found;
    for (const auto& device : list.devices)
        if (device->device()->deviceName() == device_name)
            found.push_back(device);
    return found;
}

DeviceHold::DeviceHold(std::shared_ptr<GMDev> gm) : m_gm(std::move(gm)) {
    require(m_gm != nullptr, SAR_INVALIDHANDLEERR);
    m_device = m_gm->device();
}

// Order matters: found_again proves something only once the lock is held, and presence is asked of
// a device whose handle is still good.
void DeviceHold::take_lock(const std::function<bool()>& found_again) {
    m_lock.emplace(device_lock(m_device->deviceName()));
    require(static_cast<bool>(*m_lock), SAR_FAIL);
    require(found_again(), SAR_INVALIDHANDLEERR);
    require_present();
}

void DeviceHold::require_present() const {
    require(m_device->isPresent(), SAR_DEVICE_REMOVED);
}

DeviceCall::DeviceCall(DEVHANDLE handle) : DeviceHold(device_of(handle)) {
    take_lock([&] { return device_of(handle) != nullptr; });  // device_of refuses a device disconnected meanwhile
}

namespace {

std::shared_ptr<GMApp> app_of(const std::shared_ptr<GMDev>& gm, HAPPLICATION handle) {
    const auto entry = gm ? gm->handles().find(handle) : std::nullopt;
    // A null owner, an unknown handle, a handle of another kind and a deleted application all give
    // the same error.
    require(entry && entry->kind == Handle::kApplication && !entry->app->deleted(), SAR_INVALIDHANDLEERR);
    return entry->app;
}

}  // namespace

AppCall::AppCall(HAPPLICATION handle) : AppCall(ownerOf(handle), handle) {}

AppCall::AppCall(const std::shared_ptr<GMDev>& gm, HAPPLICATION handle) : DeviceHold(gm), m_app(app_of(gm, handle)) {
    // Comparing the objects and not just the handle also refuses a handle value that has come to
    // mean another application.
    take_lock([&] { return app_of(ownerOf(handle), handle) == m_app; });
}

/// The open application that lists the container, and its device.
struct ContainerOwner {
    std::shared_ptr<GMDev> gm;
    std::shared_ptr<GMApp> app;
    std::shared_ptr<Container> container;
};

namespace {

/// SAR_INVALIDHANDLEERR for a handle that no list holds. Each list is read under its own lock, as the device and so
/// its lock are not known yet; the call looks again once it holds the device lock.
ContainerOwner owner_of_container(HCONTAINER handle) {
    require(handle != nullptr, SAR_INVALIDPARAMERR);
    std::vector<std::shared_ptr<GMDev>> devices;
    {
        GMDevContainer& list = connected();
        const std::scoped_lock lock(list.mutex);
        // Copied so that the applications are searched without holding the list mutex; the
        // shared_ptrs keep the devices alive meanwhile.
        devices = list.devices;
    }
    for (const auto& gm : devices)
        for (const auto& app : gm->handles().apps())
            if (!app->deleted())
                if (auto container = app->findContainer(handle))
                    return {gm, app, std::move(container)};
    fail(SAR_INVALIDHANDLEERR);
}

}  // namespace

ContainerCall::ContainerCall(HCONTAINER handle) : ContainerCall(owner_of_container(handle), handle) {}

ContainerCall::ContainerCall(ContainerOwner owner, HCONTAINER handle)
    : DeviceHold(std::move(owner.gm)), m_app(std::move(owner.app)), m_container(std::move(owner.container)) {
    take_lock([&] {
        const ContainerOwner again = owner_of_container(handle);
        // Deletion is checked as well, since a call that held the lock before may have marked
        // either object.
        return again.container == m_container && !m_container->deleted && !m_app->deleted();
    });
    // Runs with the device lock held, and before confirm, which deals with a container of this
    // application.
    m_app->reselect();
    m_app->confirm(*m_container);
}

// Writes the whole result or none of it. For a result of 12 bytes, a null buffer gives 12 and
// SAR_OK; a buffer of 8 gives 12 and SAR_BUFFER_TOO_SMALL. The length pointer must not be null.
uint32_t put_output(ByteView result, uint8_t* buffer, uint32_t* length) {
    const auto size = checked_cast<uint32_t>(result.size());
    require(size.has_value(), SAR_INDATALENERR);
    if (!buffer) {
        *length = *size;
        return SAR_OK;
    }
    if (*length < *size) {
        *length = *size;
        return SAR_BUFFER_TOO_SMALL;
    }
    std::ranges::copy(result, buffer);
    *length = *size;
    return SAR_OK;
}

Bytes name_list(const std::vector<std::string>& names) {
    Bytes list;
    for (const std::string& name : names) {
        append(list, name);
        list.push_back(0);
    }
    // The extra zero ends the list: "ab" and "c" become ab, 0, c, 0, 0, which is six bytes.
    list.push_back(0);
    return list;
}

// Reads at most the given number of bytes, so a text without a terminating zero is not followed
// further. Callers that must notice a text that is too long pass their limit plus one.
std::string caller_text(const char* text, size_t longest) {
    return text ? std::string(text, strnlen(text, longest)) : std::string();
}

}  // namespace token
