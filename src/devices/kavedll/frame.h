#pragma once

#include <algorithm>
#include <functional>

#include "kaveDll.h"
#include "keycore/commands.h"
#include "platform/named_lock.h"

/// What every export of the OTG key library stands on: the library mutex, the handles, and the caller's buffers.
namespace otg {

using namespace keycore;

constexpr uint32_t kNoLibraryMutex = 0x0C00000A;

/// Shared by all of this user's processes. It guards the devices and everything in this library.
platform::NamedLock library_mutex();

/// Runs the work under the library mutex, unless one of the required pointers is null.
uint32_t call(std::initializer_list<const void*> required, const std::function<void()>& work,
              const char* export_name = __builtin_FUNCTION());

/// The padding of one key's running operation. The device only ever sees whole blocks.
struct CipherState {
    bool padded = false;
    /// Encrypting: the bytes that make no block yet. Decrypting: the last plain block, which may hold the padding.
    SecretBytes held;
};

/// A device keeps one security state for each application, whoever talks to it: a PIN verified by one process would
/// serve every other. So a verified PIN belongs to the application handle that was given it, and to what was opened
/// through that handle; every other handle finds the application logged out.
struct Login {
    bool verified = false;
    bool closed = false;
};

/// What a handle stands for. Each kind uses the members that it needs.
struct Object {
    enum class Kind { kDevice, kApplication, kContainer, kKey, kAgreement, kHash, kMac };

    Kind kind;
    std::weak_ptr<KeyDevice> connection;
    ContainerId ids;
    uint16_t key_id = 0;
    uint32_t algorithm = 0;
    uint32_t agreement_id = 0;
    CipherState cipher;
    std::shared_ptr<KeyDevice> owned_device;  ///< of a device handle only
    /// Of an application handle and of what was opened through it; none on the device's own objects.
    std::shared_ptr<Login> login;

    /// SAR_INVALIDHANDLEERR once the device has been disconnected.
    std::shared_ptr<KeyDevice> device() const;
    Reply send(const Command& command) const { return device()->APDUInterface(command); }

    /// A command whose data start with the ids of the application, the container and the key.
    Command key_command(Ins instruction) const { return ids.command(instruction).u16(key_id); }

    /// A new object on the same device, in the same container.
    Object child(Kind child_kind) const {
        Object made{child_kind, connection, ids};
        made.login = login;
        return made;
    }
};
using Kind = Object::Kind;

/// Handles are never reused, so a stale one is always noticed.
HANDLE add_handle(Object object);
DEVHANDLE add_device(std::unique_ptr<Link> link);
HANDLE add_session_key(const Object& parent, uint32_t algorithm, uint16_t key_id);

/// An unknown application is SAR_APPLICATION_NAME_INVALID, any other unknown handle SAR_INVALIDHANDLEERR, as is one
/// whose application has been closed. Unless its application handle has verified a PIN, the application is logged
/// out on the device first, so that no handle works with the rights that another one was given.
std::shared_ptr<Object> object_of(HANDLE handle, Kind kind);
/// Of any kind; null when there is none.
std::shared_ptr<Object> object_of(HANDLE handle);
void close_handle(HANDLE handle);
/// Logs the application out on the device, as far as it can still be reached, and ends the handle and everything
/// opened through it.
void close_application(HANDLE handle);
/// The same for every application opened on this device.
void close_applications_of(const Object& device);
/// Clears the security state of the application on the device.
void log_out(const Object& application);
/// The application handle has shown its PIN.
void logged_in(const Object& application);
size_t count_handles(Kind kind);

inline Reply send_to_device(DEVHANDLE device, const Command& command) {
    return object_of(device, Kind::kDevice)->send(command);
}

/// The most that the library takes of each kind of a caller's bytes. A stated length beyond its limit is a bad argument
/// before a byte of the buffer is read: a caller's length is believed only as far as the library could ever need it.
namespace limits {
/// Data that go to the device in pieces: through a digest, a MAC or a cipher, or through SMS4_ENC.
constexpr size_t kBulk = 64u << 20;
/// Random numbers in one call: the device gives them a few at a time.
constexpr size_t kRandom = 64u << 10;
/// A digest to be signed or checked: the longest that any digest algorithm gives.
constexpr size_t kDigest = 64;
/// Data that the device signs with a caller's SM2 key.
constexpr size_t kSignedData = 3800;
/// Plain text that the device enciphers for a caller's SM2 key.
constexpr size_t kPlainText = 3900;
/// An SM2 user ID, whose length in bits travels in 16 bits.
constexpr size_t kId = 0xFFFF / 8;
/// RSA data, a signature, a wrapped key or a block: a 4096-bit modulus.
constexpr size_t kRsaBlock = 512;
/// An enciphered RSA key pair.
constexpr size_t kWrappedKeyPair = 4096;
/// A command record that a caller sends as it is.
constexpr size_t kCommandRecord = 4000;
/// Whatever goes in one command: its length travels in 16 bits.
constexpr size_t kOneCommand = 0xFFFF;
/// A certificate, whose length and offsets travel in 16 bits.
constexpr size_t kCertificate = 0xFFFF;
}  // namespace limits

/// The caller's bytes. They may be missing only when there are none.
inline ByteView input(const void* data, size_t size, size_t limit) {
    require((data || size == 0) && size <= limit);
    return {static_cast<const uint8_t*>(data), size};
}

template <typename Record>
ByteView bytes_of(const Record& record) {
    return input(&record, sizeof record, sizeof record);
}

/// A caller's buffer, whose length argument brings its capacity in and takes the length of the result out.
class Output {
public:
    Output(void* buffer, uint32_t* length) : m_buffer(static_cast<uint8_t*>(buffer)), m_length(length) {}

    /// False when there is no buffer, which asks for the length alone. SAR_BUFFER_TOO_SMALL when it does not fit.
    /// In both cases the caller is told the length.
    bool has_room_for(size_t size) const;
    void put(ByteView result) const;

private:
    uint8_t* m_buffer;
    uint32_t* m_length;
};

/// Calls `step(offset, size)` for each piece of a run of bytes.
template <typename Step>
void in_pieces(size_t total, size_t piece_size, Step step) {
    for (size_t offset = 0; offset < total; offset += piece_size)
        step(offset, std::min(piece_size, total - offset));
}

/// A length that a reply states must be the one that its command gives. A reply that says otherwise is bad, as a
/// short one is: kTransportFailure. A device is hostile input.
inline void require_stated(bool as_given) {
    require(as_given, kTransportFailure);
}

/// The RSA sizes that a key makes, in bits.
inline bool is_rsa_key_size(uint32_t bits) {
    return bits == 1024 || bits == 2048;
}

// In a blob, a number stands at the end of its field.

inline ByteView number_in(std::span<const uint8_t> field, size_t size) {
    require(size <= field.size());
    return field.last(size);
}

inline void put_number(std::span<uint8_t> field, ByteView number) {
    require(number.size() <= field.size(), kTransportFailure);
    std::ranges::fill(field, 0);
    std::ranges::copy(number, field.last(number.size()).begin());
}

/// The bit length, x and y, as they travel.
Bytes sm2_key_fields(const ECCPUBLICKEYBLOB& key);
/// Reads x and y, each of `bits`, which must be those of SM2.
ECCPUBLICKEYBLOB read_sm2_public_key(Reply& reply, uint32_t bits);

}  // namespace otg
