/*
 * Keeps in-memory records of a token's applications, files and containers in step with what the
 * token itself reports. A device selects the master file and indexes the DFs below it; an
 * application selects its own DF, then reads its file index and containers. Work on the token runs
 * under the device lock, while the container list and the handle table each have a mutex of their
 * own, so that a handle can be looked up without waiting for the token. Records are shared: one
 * that is dropped is marked deleted, and callers that still hold it can see that. A status other
 * than success or absent does not count as proof that something has gone.
 */
#include "objects.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "frame.h"
#include "pins.h"
#include "torvex.h"
#include "trace.h"

namespace token {
namespace {

constexpr size_t kAppNameSize = 16;
// Sixteen ids, 0x0110 to 0x011F, as many as FileIndex::kMostFiles. Only ids in this range are ever
// handed out or cleaned up as application files.
constexpr uint16_t kFirstAppFile = 0x0110;
constexpr uint16_t kLastAppFile = 0x011F;
constexpr uint8_t kTypeEf = 0x00;
constexpr uint8_t kTypeDf = 0x38;
constexpr uint8_t kTypeContainer = 0x10;
constexpr uint8_t kTypeKeyFile = 0x08;
// 64 bytes of name, then two pairs of key id and kind, at offsets 64 and 66.
constexpr size_t kContainerInfoSize = 68;
constexpr size_t kContainerNameSize = 64;
// Fifteen ids that differ only in the low four bits, from which Container derives its key ids.
constexpr uint16_t kFirstContainer = 0x0201;
constexpr uint16_t kLastContainer = 0x020F;

using platform::NamedLock;

/// One (key id, kind) entry of the container information.
void note_key(Container& record, uint8_t key, uint8_t kind) {
    // The first entry with a known kind settles the type; a later one can still set a key id but
    // not change the type.
    const auto take = [&](int type, bool signing, bool exchange) {
        if (record.type == 0)
            record.type = type;
        if (signing)
            record.signKeyId = key;
        if (exchange)
            record.exchKeyId = key;
    };
    // The pair (0x12, 0x11) gives type 2 with signKeyId 0x12, while (0x05, 0x29) gives type 1 with
    // 0x05 as both keys. An unknown kind, the zeros of an empty slot included, leaves the record
    // as it was.
    switch (kind) {
        case 0x11:
        case 0x19: take(2, true, false); break;
        case 0x12:
        case 0x1A: take(2, false, true); break;
        case 0x21: take(1, true, false); break;
        case 0x29: take(1, true, true); break;
        case 0x22:
        case 0x2A: take(1, false, true); break;
        default: break;
    }
}

/// The name in the control information of a selected DF, when it carries one.
std::optional<std::string> df_name(const Bytes& reply) {
    if (reply.size() <= 4 || reply[2] != 0x84)
        return std::nullopt;
    // The length byte is not taken at its word: a reply of 8 bytes that claims a name of 10 yields
    // min(10, 16, 4) = 4 bytes, so the span stays inside the reply.
    const size_t size = std::min<size_t>({reply[3], kAppNameSize, reply.size() - 4});
    return name_in(ByteView(reply).subspan(4, size));
}

/// What the token's information says of one container of the selected DF: its name and keys. The status alone when
/// it says nothing.
struct OnToken {
    uint32_t status = kNoAnswer;
    Container container;
};

OnToken container_on_token(AbstractDev& device, uint16_t id) {
    Answer info = send(device, torvex::GetContainerInfo(static_cast<uint8_t>(id)));
    OnToken found{info.status, {}};
    if (!info.ok())
        return found;
    // A short answer is filled with zeros and a long one cut, so the fixed offsets below exist;
    // the kind 0 of a filled slot is ignored by note_key.
    info.data.resize(kContainerInfoSize, 0);
    found.container.name = name_in(ByteView(info.data).first(kContainerNameSize));
    found.container.id = id;
    for (size_t at = kContainerNameSize; at < kContainerInfoSize; at += 2)
        note_key(found.container, info.data[at], info.data[at + 1]);
    return found;
}

/// Takes what the token says of the keys into the record.
void take_keys(Container& record, const Container& on_token) {
    // Handle, name, id and certificate ids stay as they are: callers have already established that
    // both records mean the same container.
    record.type = on_token.type;
    record.signKeyId = on_token.signKeyId;
    record.exchKeyId = on_token.exchKeyId;
}

}  // namespace

void* fresh_handle() {
    // The count is shifted past the low four bits, which are then set to 5: the first values are
    // 0x15, 0x25 and 0x35, none a multiple of 16. The atomic increment keeps two threads from
    // getting the same value.
    static std::atomic<uintptr_t> count{0};
    return reinterpret_cast<void*>((++count << 4) | 0x5);
}

std::string name_in(ByteView field) {
    // Without a zero byte find gives npos, and substr then keeps the whole field.
    const std::string text = to_text(field);
    return text.substr(0, text.find('\0'));
}

// Applications.

bool GMApp::open() {
    AbstractDev& device = *m_gm.device();
    const NamedLock::Guard held(device_lock(device.deviceName()));
    select_file(device, torvex::kMasterFile);
    if (!select_file(device, m_id).ok())
        return false;
    m_gm.setCurrentDir(m_id);
    // The index must exist before refresh, which returns at once without one. A later open keeps
    // the index object and reloads it.
    if (!m_files)
        m_files.emplace();
    refresh();
    // The result is not looked at: an application opens even when the token does not list its
    // containers, and the list then stays as it was.
    syncContainers();
    return true;
}

void GMApp::close() {
    pins::forget_application(m_gm.device()->deviceName(), m_id);
    m_gm.selectRoot();
}

void GMApp::reselect() {
    AbstractDev& device = *m_gm.device();
    const NamedLock::Guard held(device_lock(device.deviceName()));
    select_file(device, torvex::kMasterFile);
    const Selected df = select_file(device, m_id);
    // Any failure leaves the master file noted as current, since the DF was not entered.
    m_gm.setCurrentDir(df.ok() ? m_id : torvex::kMasterFile);
    // The DF id is all that this object knows the token by: once it is gone, or holds an application made again
    // elsewhere, the handle is dead rather than working on another's files, containers and PINs.
    if (df.status == kStatusAbsent || (df.ok() && df_name(df.reply) != m_name)) {
        // A reply that carries no name also differs from m_name, so it ends the handle as well.
        // Other failing statuses prove nothing: the call returns below with the handle alive, but
        // without refreshing or presenting a PIN.
        mark_deleted();
        fail(SAR_INVALIDHANDLEERR);
    }
    if (!df.ok())
        return;
    refresh();
    const uint8_t state = loginState();
    if (state == 0)
        return;
    // State 1 stands for the user PIN and any other state but 0 for the administrator PIN, which
    // is presented through UnblockPin instead of VerifyPin.
    const uint8_t reference = state == 1 ? torvex::kUserPinReference : torvex::kAdminPinReference;
    const auto form = pins::recall(device.deviceName(), m_id, reference);
    if (!form)
        return;
    const SecretBytes proof = pins::proof(device, form->view());
    const BaseApdu command =
        reference == torvex::kUserPinReference ? torvex::VerifyPin(proof.view()) : torvex::UnblockPin(proof.view());
    // A form that gave no proof or was refused is forgotten, so that later calls do not keep
    // presenting it.
    if (proof.empty() || !send(device, command).ok())
        pins::forget(device.deviceName(), m_id, reference);
}

uint8_t GMApp::loginState() const {
    const auto found = m_login.find(gettid());
    return found != m_login.end() ? found->second : 0;
}

void GMApp::setLoginState(uint8_t state) {
    m_login[gettid()] = state;
}

void GMApp::refresh() {
    if (!m_files)
        return;
    AbstractDev& device = *m_gm.device();
    const NamedLock::Guard held(device_lock(device.deviceName()));
    // What another handle or process made is known only from the token: read the index again first, and delete
    // nothing when that fails. Until it is read again, the index says nothing.
    m_files_current = m_files->load(device);
    if (!m_files_current)
        return;
    // names() returns a copy, so removing an entry does not disturb the loop.
    for (const std::string& name : m_files->names()) {
        const FileEntry* entry = m_files->find(name);
        const Selected file = select_file(device, entry->id);
        // Only a clear "absent" frees the record. Any other refusal ends the refresh here, before
        // the step that deletes files from the token.
        if (file.status == kStatusAbsent)
            m_files->removeById(device, entry->id);
        else if (!file.ok())
            return;
    }
    const auto listed = enum_files(device);
    if (!listed)
        return;
    for (const ListedFile& file : *listed) {
        // What remains is an elementary file in the application range without an index record,
        // such as 0x0113 when only 0x0110 is listed. The index itself, 0x0002, lies below the
        // range and is never touched.
        if (file.type != kTypeEf || file.id < kFirstAppFile || file.id > kLastAppFile || m_files->find(file.id))
            continue;
        // A file that could not be deleted is remembered for retryPendingDeletions; success clears
        // an earlier note of the same id.
        if (deleteEf(device, file.id) != kSuccess)
            m_pending_deletions.insert(file.id);
        else
            m_pending_deletions.erase(file.id);
    }
}

std::vector<std::string> GMApp::listFiles() const {
    return m_files ? m_files->names() : std::vector<std::string>();
}

void GMApp::retryPendingDeletions() {
    if (!m_files || m_pending_deletions.empty())
        return;
    AbstractDev& device = *m_gm.device();
    if (!m_files->load(device))
        return;
    for (auto id = m_pending_deletions.begin(); id != m_pending_deletions.end();) {
        // The index is asked first: an id that has since been given to a listed file leaves the
        // set without its file being deleted.
        if (m_files->find(*id) || deleteEf(device, *id) == kSuccess)
            id = m_pending_deletions.erase(id);
        else
            ++id;
    }
}

// An id is free only when the index lacks it and the token answers that it is absent. With 0x0110
// in the index and an unlisted 0x0111 still on the token, the answer is 0x0112. An unclear status
// counts as taken. The application's DF must be selected, as ids are looked up from there.
std::optional<uint16_t> GMApp::freeFileId() {
    AbstractDev& device = *m_gm.device();
    for (uint16_t id = kFirstAppFile; id <= kLastAppFile; ++id) {
        if (m_files && m_files->find(id))
            continue;
        const Selected file = select_file(device, id);
        if (file.status == kStatusAbsent)
            return id;
    }
    return std::nullopt;
}

std::vector<std::string> GMApp::enumContainers() const {
    const std::scoped_lock lock(m_containers_mutex);
    std::vector<std::string> names;
    for (const auto& record : m_containers)
        names.push_back(record->name);
    return names;
}

// Certificate ids start unset because the container information does not give them;
// findCertificates fills them in. The app pointer does not keep the application alive.
std::shared_ptr<Container> GMApp::new_record(const Container& on_token) {
    auto record = std::make_shared<Container>(on_token);
    record->handle = fresh_handle();
    record->deleted = false;
    record->signCertId = record->exchCertId = kNoId;
    record->app = this;
    return record;
}

bool GMApp::syncContainers() {
    AbstractDev& device = *m_gm.device();
    const NamedLock::Guard held(device_lock(device.deviceName()));
    const auto listed = enum_files(device);
    if (!listed)
        return false;
    // Everything is read from the token before the list is touched, so a false return leaves every
    // record and handle unchanged.
    std::vector<Container> held_by_token;
    for (const ListedFile& file : *listed) {
        if (file.type != kTypeContainer)
            continue;
        const OnToken found = container_on_token(device, file.id);
        if (found.status != kSuccess && found.status != kStatusAbsent)
            return false;  // the token did not say: nothing is dropped on a guess
        if (found.status == kSuccess)
            held_by_token.push_back(found.container);
    }
    // Taken after the exchange with the token, so lookups by handle wait only for the merge. The
    // order is always device lock first, then this mutex.
    const std::scoped_lock lock(m_containers_mutex);
    std::vector<std::shared_ptr<Container>> kept;
    for (const auto& record : m_containers) {
        const auto same = std::ranges::find_if(held_by_token, [&](const Container& c) { return c.id == record->id; });
        // A record of type 2 whose id now shows type 0 is dropped, as its keys are gone; a record
        // of type 0 that now shows type 2 is kept and takes the keys.
        if (same == held_by_token.end() || !record->same_as(*same)) {
            record->deleted = true;
            continue;
        }
        take_keys(*record, *same);
        kept.push_back(record);
    }
    // An id whose old record was just dropped counts as new here, so the container now under it
    // gets a handle of its own and the old handle stays dead.
    for (const Container& on_token : held_by_token)
        if (std::ranges::none_of(kept, [&](const auto& record) { return record->id == on_token.id; }))
            kept.push_back(new_record(on_token));
    m_containers = std::move(kept);
    return true;
}

void GMApp::confirm(Container& record) {
    AbstractDev& device = *m_gm.device();
    const NamedLock::Guard held(device_lock(device.deviceName()));
    const OnToken found = container_on_token(device, record.id);
    // Absence or a different container ends the handle; any other failure gives SAR_FAIL below and
    // keeps the record, so the caller may try again.
    if (found.status == kStatusAbsent || (found.status == kSuccess && !record.same_as(found.container))) {
        dropContainer(record.id, record.name);
        fail(SAR_INVALIDHANDLEERR);
    }
    require(found.status == kSuccess, SAR_FAIL);
    take_keys(record, found.container);
}

void GMApp::findCertificates(Container& record) {
    AbstractDev& device = *m_gm.device();
    const NamedLock::Guard held(device_lock(device.deviceName()));
    const auto listed = enum_files(device);
    require(listed.has_value(), SAR_READFILEERR);
    // Cleared only once the list was read, so a failed listing leaves the earlier ids in place.
    record.signCertId = record.exchCertId = kNoId;
    for (const ListedFile& file : *listed) {
        if (file.type != kTypeKeyFile)
            continue;
        const Selected selected = select_file(device, file.id);
        if (!selected.ok() || selected.reply.size() != 7 || selected.reply[0] != 0x6F)
            continue;
        // Bytes 4 and 5 hold the owning container and byte 6 the key kind: 02 03 11 there marks
        // the signing certificate of container 0x0203. If several files match one kind of key, the
        // last listed is taken.
        if (load_be<uint16_t>(ByteView(selected.reply).subspan(4)) != record.id)
            continue;
        // Kind 0x29 counts as signing alone here, although note_key lets such a key serve for both
        // uses.
        const uint8_t kind = selected.reply[6];
        if (kind == 0x11 || kind == 0x19 || kind == 0x21 || kind == 0x29)
            record.signCertId = file.id;
        else if (kind == 0x12 || kind == 0x1A || kind == 0x22 || kind == 0x2A)
            record.exchCertId = file.id;
    }
}

std::shared_ptr<Container> GMApp::createContainer(const std::string& name) {
    AbstractDev& device = *m_gm.device();
    const NamedLock::Guard held(device_lock(device.deviceName()));
    std::optional<uint16_t> id;
    {
        const std::scoped_lock lock(m_containers_mutex);
        // Takes the lowest id that no record uses: with 0x0201 and 0x0203 listed it is 0x0202. The
        // mutex is released before the token is asked; the device lock, held throughout, keeps the
        // choice valid.
        for (uint16_t candidate = kFirstContainer; candidate <= kLastContainer && !id; ++candidate)
            if (std::ranges::none_of(m_containers, [&](const auto& c) { return c->id == candidate; }))
                id = candidate;
    }
    if (!id || !send_with_mac(device, torvex::CreateContainer(*id, name)).ok())
        return nullptr;
    Container made;
    made.name = name;
    made.id = *id;
    auto record = new_record(made);
    // Certificates left bound to the id by a container whose deletion could not take them would be the new one's.
    findCertificates(*record);
    for (const uint16_t certificate : {record->signCertId, record->exchCertId})
        if (certificate != kNoId)
            deleteEf(device, certificate);
    record->signCertId = record->exchCertId = kNoId;
    const std::scoped_lock lock(m_containers_mutex);
    m_containers.push_back(record);
    return record;
}

bool GMApp::deleteContainer(const std::shared_ptr<Container>& record) {
    AbstractDev& device = *m_gm.device();
    const NamedLock::Guard held(device_lock(device.deviceName()));
    // Looked up before anything is deleted: if the files cannot be listed this throws, and the
    // container is still whole.
    findCertificates(*record);
    // The container first: its certificates stay when the token refuses.
    if (!send_with_mac(device, torvex::DeleteContainer(record->id)).ok())
        return false;
    // A certificate that cannot be deleted does not fail the call; createContainer clears such
    // leftovers when the id is used again.
    for (const uint16_t certificate : {record->signCertId, record->exchCertId})
        if (certificate != kNoId)
            deleteEf(device, certificate);
    dropContainer(record->id, record->name);
    return true;
}

// Both id and name must match, so a container made since under the same id but another name keeps
// its record.
void GMApp::dropContainer(uint16_t id, const std::string& name) {
    const std::scoped_lock lock(m_containers_mutex);
    std::erase_if(m_containers, [&](const auto& record) {
        const bool gone = record->id == id && record->name == name;
        if (gone)
            record->deleted = true;
        return gone;
    });
}

std::shared_ptr<Container> GMApp::findContainer(const std::string& name) const {
    const std::scoped_lock lock(m_containers_mutex);
    const auto found = std::ranges::find_if(m_containers, [&](const auto& c) { return c->name == name; });
    return found != m_containers.end() ? *found : nullptr;
}

std::shared_ptr<Container> GMApp::findContainer(const void* handle) const {
    const std::scoped_lock lock(m_containers_mutex);
    const auto found = std::ranges::find_if(m_containers, [&](const auto& c) { return c->handle == handle; });
    return found != m_containers.end() ? *found : nullptr;
}

// Devices.

GMDev::GMDev(std::shared_ptr<AbstractDev> device)
    : m_handle(fresh_handle()), m_device(std::move(device)), m_current_dir(torvex::kMasterFile) {
    // At most 160 of the 176 bytes are filled; the rest, or all of them when the file cannot be
    // read, stay zero.
    if (const auto info = readFile(*m_device, kDeviceInfoFile, 0, kDeviceInfoSize))
        std::ranges::copy(*info, m_info.begin());
    // refresh lists the files of whatever is selected, so the master file must be selected before
    // the index is built.
    select_file(*m_device, torvex::kMasterFile);
    build_apps();
    note("Create GMDev[%s]\n", m_device->deviceName().c_str());
}

GMDev::~GMDev() {
    note("Destroy GMDev[%s]\n", m_device->deviceName().c_str());
}

bool GMDev::selectRoot() {
    if (!select_file(*m_device, torvex::kMasterFile).ok())
        return false;
    refresh();
    m_current_dir = torvex::kMasterFile;
    return true;
}

void GMDev::build_apps() {
    refresh();
}

// Expects the master file to be selected, and selects it again after each DF it enters, so that
// the next id is looked up from the root. The first pass retires entries, the second adds DFs not
// known. A DF made again under another name is thus retired and then listed as a new entry with
// the same id.
void GMDev::refresh() {
    const NamedLock::Guard held(device_lock(m_device->deviceName()));
    for (AppEntry& entry : m_apps) {
        if (!entry.live)
            continue;
        const Selected selected = select_file(*m_device, entry.id);
        if (selected.status == kStatusAbsent)
            entry.live = false;
        else if (!selected.ok())
            return;
        else {
            // Deleted and made again elsewhere under the same id: the name is the one that the token gives now.
            if (df_name(selected.reply) != entry.name)
                entry.live = false;
            select_file(*m_device, torvex::kMasterFile);
        }
    }
    const auto listed = enum_files(*m_device);
    if (!listed)
        return;
    for (const ListedFile& file : *listed) {
        if (file.type != kTypeDf || knows_app_id(file.id))
            continue;
        const Selected selected = select_file(*m_device, file.id);
        if (!selected.ok())
            continue;
        const Bytes& r = selected.reply;
        // A DF without a name, or with an empty one, is left out, since applications are found by
        // name.
        if (r.size() > 4 && r[2] == 0x84) {
            const size_t size = std::min<size_t>({r[3], kAppNameSize, r.size() - 4});
            const std::string name = name_in(ByteView(r).subspan(4, size));
            if (!name.empty())
                add_app(file.id, name);
        }
        select_file(*m_device, torvex::kMasterFile);
    }
}

std::vector<std::string> GMDev::listApplications() const {
    std::vector<std::string> names;
    for (const AppEntry& entry : m_apps)
        if (entry.live)
            names.push_back(entry.name);
    return names;
}

std::optional<uint16_t> GMDev::app_id(const std::string& name) const {
    for (const AppEntry& entry : m_apps)
        if (entry.live && entry.name == name)
            return entry.id;
    return std::nullopt;
}

void GMDev::add_app(uint16_t id, const std::string& name) {
    // Only live entries block an addition, so the id and name of a retired one can be used again.
    // Of two DFs with the same name, the first stays listed and the second is ignored.
    if (knows_app_id(id) || app_id(name))
        return;
    m_apps.push_back({id, name, true});
}

void GMDev::remove_app(uint16_t id) {
    for (AppEntry& entry : m_apps)
        if (entry.id == id && entry.live)
            entry.live = false;
}

bool GMDev::knows_app_id(uint16_t id) const {
    return std::ranges::any_of(m_apps, [&](const AppEntry& e) { return e.id == id && e.live; });
}

void* GMDevOwnHandle::add(Handle handle, void* value) {
    if (!value)
        value = fresh_handle();
    const std::scoped_lock lock(m_mutex);
    // A value that is already listed has its entry replaced.
    m_handles[value] = std::move(handle);
    return value;
}

std::optional<Handle> GMDevOwnHandle::find(const void* value) const {
    const std::scoped_lock lock(m_mutex);
    const auto found = m_handles.find(value);
    // The caller gets a copy whose shared pointers keep the object alive, even if another thread
    // removes the handle meanwhile.
    return found != m_handles.end() ? std::optional(found->second) : std::nullopt;
}

bool GMDevOwnHandle::ownedByCaller(const void* value) const {
    const std::scoped_lock lock(m_mutex);
    const auto found = m_handles.find(value);
    return found != m_handles.end() && found->second.thread == gettid();
}

bool GMDevOwnHandle::remove(const void* value) {
    const std::scoped_lock lock(m_mutex);
    return m_handles.erase(value) > 0;
}

// Returns shares taken under the mutex, so the caller can work on the applications after it is
// released.
std::vector<std::shared_ptr<GMApp>> GMDevOwnHandle::apps() const {
    const std::scoped_lock lock(m_mutex);
    std::vector<std::shared_ptr<GMApp>> apps;
    for (const auto& [value, handle] : m_handles)
        if (handle.kind == Handle::kApplication)
            apps.push_back(handle.app);
    return apps;
}

std::map<const void*, Handle> GMDevOwnHandle::all() const {
    const std::scoped_lock lock(m_mutex);
    return m_handles;
}

}  // namespace token
