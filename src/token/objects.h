#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "device.h"

/// The objects behind the handles: a connected device, an open application, its files and containers, and the
/// digests and session keys made on a device.
namespace token {

constexpr uint16_t kNoId = 0xFFFF;
constexpr uint16_t kStatusAbsent = 0x6A82;
constexpr uint16_t kStatusNoRight = 0x6982;
/// The file of the master file that holds the label and the issuer.
constexpr uint16_t kDeviceInfoFile = 0x0001;
constexpr uint32_t kDeviceInfoSize = 160;

class GMApp;
struct Container;
struct DigestState;
struct SymmKey;

/// A handle value that no object can have (objects lie on 16-byte boundaries) and that is never given twice in the
/// process, so that a handle closed or gone can never come to name another object.
void* fresh_handle();

/// Selects a file and reads its size from the reply; nothing when the token refuses.
struct Selected {
    uint32_t status = kNoAnswer;
    Bytes reply;
    bool ok() const;
    /// The last two bytes of the reply, as a file's size.
    uint32_t size() const;
};
Selected select_file(AbstractDev& device, uint16_t id);

/// An elementary file, selected as the object is made. It holds the device lock for its life, so that its reads and
/// writes land in the file it selected.
class TokenEf {
public:
    TokenEf(AbstractDev& device, uint16_t id);
    TokenEf(const TokenEf&) = delete;
    TokenEf& operator=(const TokenEf&) = delete;

    /// False when the token would not select the file.
    bool ok() const { return m_id != kNoId; }
    uint32_t size() const { return m_size; }
    /// False, with the offset unchanged, past the end of the file.
    bool seek(uint32_t offset);
    /// Up to `count` bytes from the offset, cut at the end of the file; nothing when a read fails.
    std::optional<Bytes> readBytes(uint32_t count);
    /// False, having written nothing, when the bytes reach past the end; false too when a write fails part way.
    bool writeBytes(ByteView bytes);

protected:
    AbstractDev& m_device;
    platform::NamedLock::Guard m_lock;
    uint16_t m_id = kNoId;
    uint32_t m_size = 0;
    uint32_t m_offset = 0;
};

/// A certificate file: the certificate's length in two bytes, then the certificate. Every write names the owning
/// container and the key kind, which the token keeps with the file.
class TokenCert : public TokenEf {
public:
    TokenCert(AbstractDev& device, uint16_t id, uint16_t container, uint8_t kind)
        : TokenEf(device, id), m_container(container), m_kind(kind) {}

    /// The certificate from the offset on; nothing when a read fails.
    std::optional<Bytes> readBytes();
    /// The length, then the certificate; false at the first write that the token refuses, and when the file does
    /// not then give back the same certificate.
    bool writeBytes(ByteView certificate);

private:
    const uint16_t m_container;
    const uint8_t m_kind;
};

/// A new certificate file of `size` bytes, made under the command MAC.
bool createCertFile(AbstractDev& device, uint16_t id, uint16_t size);

/// A file's bytes from `offset`, through a TokenEf of it: nothing when it cannot be selected or the offset lies
/// past its end.
std::optional<Bytes> readFile(AbstractDev& device, uint16_t id, uint32_t offset, uint32_t count);
bool writeFile(AbstractDev& device, uint16_t id, uint32_t offset, ByteView bytes);
uint32_t createEf(AbstractDev& device, uint16_t id, uint16_t size, uint8_t read, uint8_t write);
uint32_t deleteEf(AbstractDev& device, uint16_t id);
/// The token's two counters of objects (its capacity, and how many are in use); zeros when it does not say.
std::pair<uint8_t, uint8_t> fileNumber(AbstractDev& device);

/// The 4-byte items of a file list: id, type and one more byte.
struct ListedFile {
    uint16_t id;
    uint8_t type;
};
std::optional<std::vector<ListedFile>> enum_files(AbstractDev& device);

/// The application index of a connected device: DF ids and names, as the token has them.
struct AppEntry {
    uint16_t id;
    std::string name;
    bool live = true;
};

/// The file index of an application, EF 0002: default-PIN flags, then 36-byte records of id, name and rights.
/// Each entry remembers its record, so a write lands on the record that holds it.
struct FileEntry {
    uint16_t id;  ///< kNoId once deleted
    std::string name;
    uint8_t read;
    uint8_t write;
    size_t record;
};

class FileIndex {
public:
    static constexpr uint16_t kFileId = 0x0002;
    static constexpr size_t kMostFiles = 16;

    /// False when the index file cannot be read.
    bool load(AbstractDev& device);
    const FileEntry* find(const std::string& name) const;
    const FileEntry* find(uint16_t id) const;
    size_t count() const { return m_entries.size(); }
    std::vector<std::string> names() const;
    /// Writes the entry's record; false, with nothing kept, when that fails.
    bool add(AbstractDev& device, uint16_t id, const std::string& name, uint8_t read, uint8_t write);
    /// Frees the entry's record. False when the token refused.
    bool removeById(AbstractDev& device, uint16_t id);

private:
    bool write_record(AbstractDev& device, const FileEntry& entry, bool freed);

    std::vector<FileEntry> m_entries;
    size_t m_records = 0;  ///< how many records the file holds
};

/// A container record, as one application handle knows it. Its handle is a value of its own, never given twice, so
/// that a handle names one container for its life; it is found only while its application lists it, and its keys
/// and certificates are read again from the token whenever they are used.
struct Container {
    void* handle = nullptr;
    /// Set, under the device lock, once the container has gone from the token or its id names another.
    bool deleted = false;
    std::string name;
    uint16_t id = kNoId;
    uint16_t signKeyId = kNoId;
    uint16_t signCertId = kNoId;
    uint16_t exchKeyId = kNoId;
    uint16_t exchCertId = kNoId;
    int type = 0;  ///< 0 none, 1 RSA, 2 SM2
    GMApp* app = nullptr;

    /// The same container as the token's information describes: the same name, and no keys lost or changed in kind.
    bool same_as(const Container& on_token) const {
        return name == on_token.name && (type == 0 || type == on_token.type);
    }

    uint8_t low_id() const { return static_cast<uint8_t>(id & 0xFF); }
    uint8_t signing_key_id() const { return static_cast<uint8_t>(0x10 | (id & 0x0F)); }
    uint8_t exchange_key_id() const { return static_cast<uint8_t>(id & 0x0F); }
};

class GMDev;

/// An open application: one object a handle, even for one application opened twice.
class GMApp {
public:
    GMApp(GMDev& gm, uint16_t id, std::string name) : m_gm(gm), m_id(id), m_name(std::move(name)) {}

    uint16_t appId() const { return m_id; }
    const std::string& name() const { return m_name; }
    GMDev& owner() const { return m_gm; }
    bool deleted() const { return m_deleted; }
    void mark_deleted() { m_deleted = true; }

    /// Selects its DF and loads its files and containers. False when the DF cannot be selected.
    bool open();
    /// Forgets its PINs and selects the master file.
    void close();
    /// Selects its DF again before a call, brings the file index up to date, and presents again the PIN that this
    /// thread verified through this object. SAR_INVALIDHANDLEERR, with the object marked deleted, when the DF has
    /// gone or holds another application, deleted and made again elsewhere.
    void reselect();

    uint8_t loginState() const;
    void setLoginState(uint8_t state);

    // Files.
    /// The file index, as last read from the token; null when it could not be read then, as it may no longer say
    /// what the token holds.
    FileIndex* files() { return m_files && m_files_current ? &*m_files : nullptr; }
    /// The names of its files, in index order.
    std::vector<std::string> listFiles() const;
    /// Reads the index again, forgets files that the token no longer has, and deletes those on the token that the
    /// index does not know. Only a token that answered every question loses anything.
    void refresh();
    void retryPendingDeletions();
    std::optional<uint16_t> freeFileId();

    // Containers. The list is read and changed under the device lock, and guarded by a lock of its own for the
    // lookup of a handle, which comes before the device is known.
    /// Brings the list up to what the token holds: a record whose container has gone, or whose id now names another,
    /// is dropped and its handle dies; containers made elsewhere are added. False when the token does not say.
    bool syncContainers();
    /// Reads the container's information again and takes its keys from it, as another handle or process may have
    /// made them. SAR_INVALIDHANDLEERR, with the record dropped, when the token no longer holds this container.
    void confirm(Container& record);
    /// Finds the certificate files that the token binds to the container's keys. SAR_READFILEERR when the token
    /// does not say.
    void findCertificates(Container& record);
    std::vector<std::string> enumContainers() const;
    /// Makes the container on the token under the first free id, and lists it. Null when no id is free or the
    /// token refuses.
    std::shared_ptr<Container> createContainer(const std::string& name);
    /// Deletes the container on the token, then its certificates, and forgets it. False, with nothing deleted, when
    /// the token refuses.
    bool deleteContainer(const std::shared_ptr<Container>& record);
    std::shared_ptr<Container> findContainer(const std::string& name) const;
    std::shared_ptr<Container> findContainer(const void* handle) const;
    /// Drops the record of a container that has gone; its handle dies.
    void dropContainer(uint16_t id, const std::string& name);

private:
    std::shared_ptr<Container> new_record(const Container& on_token);

    GMDev& m_gm;
    const uint16_t m_id;
    const std::string m_name;
    bool m_deleted = false;
    std::map<pid_t, uint8_t> m_login;
    std::optional<FileIndex> m_files;
    bool m_files_current = false;
    std::set<uint16_t> m_pending_deletions;
    mutable std::mutex m_containers_mutex;
    std::vector<std::shared_ptr<Container>> m_containers;
};

/// What a handle of a device's table stands for.
struct Handle {
    enum Kind : uint32_t { kHash = 1, kSessionKey = 2, kApplication = 3 };

    pid_t thread;
    Kind kind;
    std::shared_ptr<GMApp> app;
    std::shared_ptr<DigestState> hash;
    std::shared_ptr<SymmKey> key;
    uint32_t algorithm = 0;
};

/// The handles made on one connected device, each a value of fresh_handle. Any thread may use them.
class GMDevOwnHandle {
public:
    /// Lists the handle under `value`, a fresh value when none is given, and returns the value.
    void* add(Handle handle, void* value = nullptr);
    std::optional<Handle> find(const void* value) const;
    /// Listed, and made by the calling thread.
    bool ownedByCaller(const void* value) const;
    bool remove(const void* value);
    /// The open applications.
    std::vector<std::shared_ptr<GMApp>> apps() const;
    std::map<const void*, Handle> all() const;

private:
    mutable std::mutex m_mutex;
    std::map<const void*, Handle> m_handles;
};

/// A connected device: a handle of SKF_ConnectDev, with the handles made on it.
class GMDev {
public:
    static constexpr size_t kInfoSize = 176;

    explicit GMDev(std::shared_ptr<AbstractDev> device);
    ~GMDev();

    /// The value of its handle, never given twice.
    void* handle() const { return m_handle; }
    const std::shared_ptr<AbstractDev>& device() const { return m_device; }
    std::array<uint8_t, kInfoSize>& deviceInfo() { return m_info; }

    bool selectRoot();
    void refresh();
    std::vector<std::string> listApplications() const;
    std::optional<uint16_t> app_id(const std::string& name) const;
    void add_app(uint16_t id, const std::string& name);
    void remove_app(uint16_t id);
    bool knows_app_id(uint16_t id) const;

    uint16_t currentDir() const { return m_current_dir; }
    void setCurrentDir(uint16_t id) { m_current_dir = id; }

    GMDevOwnHandle& handles() { return m_handles; }
    const GMDevOwnHandle& handles() const { return m_handles; }

private:
    void build_apps();

    void* const m_handle;
    std::shared_ptr<AbstractDev> m_device;
    std::array<uint8_t, kInfoSize> m_info{};
    std::vector<AppEntry> m_apps;
    uint16_t m_current_dir;
    GMDevOwnHandle m_handles;
};

/// A name stored in a fixed-size field of the token, up to its first zero byte.
std::string name_in(ByteView field);

}  // namespace token
