#include "frame.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <tuple>
#include <vector>

#include "device_lock.h"
#include "platform/debug_output.h"

namespace otg {
namespace {

using platform::debug_output;

struct HandleTable {
    HandleTable() { debug_output("dll load \n"); }
    // A relay pipe lives for one exchange, so none is left at the end.
    ~HandleTable() { debug_output("PadKeylib: dll unload,  NamedPipe: NULL \n"); }

    HANDLE new_handle() { return reinterpret_cast<HANDLE>(++last); }

    uintptr_t last = 0;
    std::map<HANDLE, std::shared_ptr<Object>> objects;
};

HandleTable g_table;

/// The process whose handles have shown a PIN. A forked child has copies of them, and their logins are not its own.
std::atomic<pid_t> g_verifying_process{0};

/// A process that ends without closing its applications leaves them logged out too, as far as it can.
void log_out_everywhere() {
    if (getpid() != g_verifying_process)
        return;
    const platform::NamedLock::Guard held(library_mutex(), std::chrono::seconds(1));
    if (!held)
        return;
    for (const auto& entry : g_table.objects) {
        const Object& object = *entry.second;
        if (object.kind == Kind::kApplication && object.login->verified)
            std::ignore = result_of([&] { log_out(object); });
    }
}

void forget_on_exit() {
    g_verifying_process = getpid();
    // Registered after the library mutex was first used, so it runs before that is torn down.
    static const bool registered = std::atexit(log_out_everywhere) == 0;
    (void)registered;
}

}  // namespace

platform::NamedLock library_mutex() {
    return platform::NamedLock("KaveKey");
}

uint32_t call(std::initializer_list<const void*> required, const std::function<void()>& work, const char* export_name) {
    if (std::ranges::count(required, nullptr) > 0) {
        debug_output("%s, warning!! input pointer parameter is NULL, return!! \n", export_name);
        return kBadArgument;
    }
    return result_of([&] {
        const platform::NamedLock::Guard held(library_mutex());
        require(static_cast<bool>(held), kNoLibraryMutex);
        work();
    });
}

std::shared_ptr<KeyDevice> Object::device() const {
    auto device = connection.lock();
    require(device != nullptr, SAR_INVALIDHANDLEERR);
    return device;
}

HANDLE add_handle(Object object) {
    return g_table.objects.emplace(g_table.new_handle(), std::make_shared<Object>(std::move(object))).first->first;
}

DEVHANDLE add_device(std::unique_ptr<Link> link) {
    DEVHANDLE handle = g_table.new_handle();
    const auto device = std::make_shared<KeyDevice>(obeying_device_lock(std::move(link), handle));
    g_table.objects[handle] =
        std::make_shared<Object>(Object{.kind = Kind::kDevice, .connection = device, .owned_device = device});
    return handle;
}

HANDLE add_session_key(const Object& parent, uint32_t algorithm, uint16_t key_id) {
    Object key = parent.child(Kind::kKey);
    key.algorithm = algorithm;
    key.key_id = key_id;
    return add_handle(std::move(key));
}

std::shared_ptr<Object> object_of(HANDLE handle) {
    const auto found = g_table.objects.find(handle);
    return found != g_table.objects.end() ? found->second : nullptr;
}

std::shared_ptr<Object> object_of(HANDLE handle, Kind kind) {
    auto object = object_of(handle);
    require(object && object->kind == kind,
            kind == Kind::kApplication ? SAR_APPLICATION_NAME_INVALID : SAR_INVALIDHANDLEERR);
    if (object->login) {
        require(!object->login->closed, SAR_INVALIDHANDLEERR);
        if (!object->login->verified)
            log_out(*object);
    }
    return object;
}

void close_handle(HANDLE handle) {
    g_table.objects.erase(handle);
}

void close_application(HANDLE handle) {
    const auto found = object_of(handle);
    if (!found || !found->login)
        return;
    const std::shared_ptr<Login> login = found->login;
    // Whether or not the device can still be reached, the handle's rights end here.
    std::ignore = result_of([&] { log_out(*found); });
    login->verified = false;
    login->closed = true;
    std::erase_if(g_table.objects, [&](const auto& entry) { return entry.second->login == login; });
}

void close_applications_of(const Object& device) {
    std::vector<HANDLE> applications;
    for (const auto& [handle, object] : g_table.objects)
        if (object->kind == Kind::kApplication && !object->connection.owner_before(device.connection) &&
            !device.connection.owner_before(object->connection))
            applications.push_back(handle);
    for (HANDLE application : applications)
        close_application(application);
}

void log_out(const Object& application) {
    application.send(Command(Ins::kClearSecureState).u16(application.ids.application));
}

void logged_in(const Object& application) {
    application.login->verified = true;
    forget_on_exit();
}

size_t count_handles(Kind kind) {
    return std::ranges::count_if(g_table.objects, [kind](const auto& entry) { return entry.second->kind == kind; });
}

bool Output::has_room_for(size_t size) const {
    if (m_buffer && size <= *m_length)
        return true;
    require(std::in_range<uint32_t>(size));
    *m_length = static_cast<uint32_t>(size);
    require(!m_buffer, SAR_BUFFER_TOO_SMALL);
    return false;
}

void Output::put(ByteView result) const {
    if (!has_room_for(result.size()))
        return;
    std::ranges::copy(result, m_buffer);
    *m_length = static_cast<uint32_t>(result.size());
}

}  // namespace otg
