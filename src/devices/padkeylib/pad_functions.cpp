// The exports that work through key commands.

#include <algorithm>
#include <mutex>
#include <thread>

#include "PadKeyLib.h"
#include "geometry.h"
#include "keycore/commands.h"
#include "keycore/discovery.h"
#include "keycore/secure_channel.h"
#include "platform/named_lock.h"
#include "platform/text.h"

using namespace keycore;

namespace {

constexpr std::string_view kApplicationName = "vemo_app";
constexpr std::string_view kDeviceKeyContainer = "DEVKEY_CON";
constexpr uint32_t kPinRetries = 3;
constexpr uint32_t kAnyoneCreatesFiles = 0xFF;
constexpr std::chrono::milliseconds kOpenRetryInterval{20};

constexpr size_t kTextSize = 128;
constexpr size_t kFirmwareVersionOffset = 196;
constexpr int32_t kMaxSignedData = 512;
constexpr int32_t kDigestSize = 32;
constexpr size_t kRsaPublicKeyReply = 516;
/// The pad is asked for this many random bytes before its own key is made or read. They are not used.
constexpr size_t kStirringSize = 80;

/// The one pad of this process.
struct Pad {
    std::unique_ptr<KeyDevice> open_device;
    // Set by reopen_application() or a successful loginDev(), and emptied before each of them
    // tries, so a failed attempt leaves no id behind.
    std::optional<uint16_t> open_application_id;
    uint8_t login_type = kSoPin;
    /// This connection has shown a PIN. The pad keeps one security state for everyone who talks to it, so a PIN shown
    /// by another process would otherwise serve this one too.
    bool verified = false;
    // Kept from the last SO login for unlockUserPass(), which has no SO PIN argument. A user login
    // leaves it in place; openDev(), initDev() and close() drop it.
    SecretBytes so_pin_key;

    KeyDevice& device() const {
        require(open_device != nullptr, SAR_FAIL);
        return *open_device;
    }

    uint16_t application() const {
        require(open_application_id.has_value(), SAR_FAIL);
        return *open_application_id;
    }

    Reply send(const Command& command) const { return device().APDUInterface(command); }

    /// Before a command that needs a login: unless this connection showed the PIN, the application is logged out
    /// first. Hold `rights_mutex()` from before this until the command has been answered.
    void use_own_rights(KeyDevice& key, uint16_t application_id) const {
        if (!verified)
            key.APDUInterface(Command(Ins::kClearSecureState).u16(application_id));
    }

    Reply send_within_application(const Command& command) const {
        application();
        return send(command);
    }

    uint16_t reopen_application() {
        open_application_id.reset();
        return open_application_id.emplace(open_application(device(), kApplicationName));
    }

    void close() {
        // Sent while the device still exists. result_of() takes in a failure, so a pad that no
        // longer answers can still be closed; the assignment then drops the device, the login and
        // the SO PIN key together.
        if (open_application_id)
            result_of([this] { send(Command(Ins::kCloseApplication).u16(application())); });
        *this = {};
        forget_channel_key();
    }
};

std::mutex g_busy;
Pad g_pad;

/// Shared by this user's processes: no other process shows a PIN between a log-out and the command that it clears
/// the way for, nor during a login.
platform::NamedLock rights_mutex() {
    return platform::NamedLock("PadKeyLib rights");
}

template <typename Work>
uint32_t with_pad(Work work) {
    // result_of() turns a Failure thrown by the work into the code that the export gives. g_busy
    // is not recursive, so the work must not call another export.
    const std::scoped_lock lock(g_busy);
    return result_of([&] { work(g_pad); });
}

std::unique_ptr<Link> open_within(std::chrono::seconds timeout) {
    for (const platform::Deadline deadline = timeout; !deadline.passed();) {
        if (auto link = OpenUDisk(deadline))
            return link;
        std::this_thread::sleep_for(kOpenRetryInterval);
    }
    throw Failure{SAR_FAIL};
}

ByteView view(const void* data, size_t size) {
    return {static_cast<const uint8_t*>(data), size};
}

/// Gives the length.
int32_t put(void* buffer, ByteView bytes) {
    // The caller's buffer must have room for all of the bytes, since its size is not passed in.
    std::ranges::copy(bytes, static_cast<uint8_t*>(buffer));
    return static_cast<int32_t>(bytes.size());
}

int32_t put_text(void* buffer, ByteView text) {
    Bytes block = to_bytes(text);
    // Fills with zeros or cuts to exactly 128 bytes, so the length given is always 128: "1.32"
    // becomes 4 characters and 124 zeros.
    block.resize(kTextSize);
    return put(buffer, block);
}

/// Both numbers are hexadecimal, and the major one has room for its first digit only.
std::string cos_version(KeyDevice& device) {
    const Bytes info = device_info(device);
    // Bytes 0x01 and 0x32 give "1.32". The format has no width, so nothing is padded and a minor
    // byte of 0x05 gives ".5".
    return platform::formatted("%0x", info[kFirmwareVersionOffset]).substr(0, 1) +
           platform::formatted(".%0x", info[kFirmwareVersionOffset + 1]);
}

Bytes export_signing_key(const Pad& pad, ContainerId container, size_t reply_size) {
    Reply reply = pad.send(container.command(Ins::kExportPublicKey, 1).expect(reply_size));
    // Skips the 32-bit number ahead of the key; the 64 bytes after it are taken whatever
    // reply_size was asked for.
    reply.u32();
    return to_bytes(reply.take(kSm2PairSize));
}

uint8_t as_parameter(const int32_t* value) {
    // Turns down null and whatever does not fit a byte: 2 passes, 256 and -1 do not.
    require(value && std::in_range<uint8_t>(*value));
    return static_cast<uint8_t>(*value);
}

}  // namespace

uint32_t openDev(void** device, int32_t timeoutSeconds) {
    return with_pad([&](Pad& pad) {
        require(device);
        auto opened = std::make_unique<KeyDevice>(open_within(std::chrono::seconds(timeoutSeconds)));
        // Reached only once opening has succeeded, so a failed open leaves the former pad as it
        // was. The assignment also resets the login state to its defaults. The pointer given out
        // is borrowed: Pad owns the device, and closeDev() ends it.
        pad = {std::move(opened)};
        *device = pad.open_device.get();
        if (result_of([&] { pad.reopen_application(); }) != SAR_OK)
            return;  // a new pad has none until initDev
        // The pad keeps a PIN verified until the application is closed, and a process that ended without closing
        // it left it so: this connection starts logged out.
        pad.send(Command(Ins::kClearSecureState).u16(pad.application()));
    });
}

uint32_t closeDev(int32_t* out) {
    return with_pad([&](Pad& pad) {
        // Called for its check alone, so closing with no pad open gives SAR_FAIL.
        pad.device();
        pad.close();
        if (out)
            *out = 0;
    });
}

uint32_t initDev(const char* soPin, const char* userPin) {
    return with_pad([&](Pad& pad) {
        KeyDevice& device = pad.device();
        require(soPin && userPin);
        // Arguments and PIN lengths are checked before anything on the pad is changed. A failed
        // authentication is given as SAR_FAIL, whatever its own code.
        check_pin_length(soPin);
        check_pin_length(userPin);
        require(result_of([&] { authenticate(device, initial_channel_key().view()); }) == SAR_OK, SAR_FAIL);

        pad.send(Command(Ins::kPreparePad));
        // Opening serves as the test for an old application; on a new pad it fails and there is
        // nothing to delete.
        if (result_of([&] { pad.reopen_application(); }) == SAR_OK)
            delete_application(device, kApplicationName);
        // Both belong to the former application: its id, and a key from its SO PIN.
        pad.open_application_id.reset();
        pad.so_pin_key = {};
        create_application(device,
                           {kApplicationName, soPin, kPinRetries, userPin, kPinRetries, kAnyoneCreatesFiles, 0});
        pad.reopen_application();
    });
}

uint32_t loginDev(const int32_t* pinType, const char* pin) {
    return with_pad([&](Pad& pad) {
        KeyDevice& device = pad.device();
        require(pin);
        pad.login_type = as_parameter(pinType);
        // The old login is given up before the new PIN is tried, and the id and the verified flag
        // are set only after verify_pin() has passed. The PIN key is derived before the lock is
        // taken, so other processes wait less.
        pad.open_application_id.reset();
        pad.verified = false;
        const SecretBytes pin_key = pin_derived_key(pin);
        const platform::NamedLock::Guard held(rights_mutex());
        require(static_cast<bool>(held), SAR_FAIL);
        const uint16_t application = open_application(device, kApplicationName);
        verify_pin(device, application, pad.login_type, pin_key);
        pad.open_application_id = application;
        pad.verified = true;
        if (pad.login_type == kSoPin)
            pad.so_pin_key = pin_key;
    });
}

uint32_t changePass(const char* oldPin, const char* newPin) {
    return with_pad([&](Pad& pad) {
        const uint16_t application = pad.application();
        require(oldPin && newPin);
        // login_type chooses which PIN changes. If change_pin() fails, the stored SO PIN key stays
        // as it was.
        change_pin(pad.device(), application, pad.login_type, pin_derived_key(oldPin), newPin);
        // The old key would use up one of the SO's tries at the next unlocking.
        if (pad.login_type == kSoPin)
            pad.so_pin_key = pin_derived_key(newPin);
    });
}

uint32_t unlockUserPass(const char* newUserPin) {
    return with_pad([&](Pad& pad) {
        const uint16_t application = pad.application();
        require(newUserPin);
        require(!pad.so_pin_key.empty(), SAR_USER_NOT_LOGGED_IN);
        unblock_user_pin(pad.device(), application, pad.so_pin_key, newUserPin);
    });
}

uint32_t getDevInfo(void*, const int32_t* kind, PadBuffer* out) {
    return with_pad([&](Pad& pad) {
        KeyDevice& device = pad.device();
        require(kind && out && out->buf);
        if (*kind == kPadSerialNumber) {
            // Zero-fills the buffer and sets the length before the pad is asked, so a failed query
            // leaves 128 zero bytes there and not the old contents.
            out->len = put_text(out->buf, {});
            put_text(out->buf, pad.send(Command(Ins::kDeviceInfo, 1).expect(kTextSize)).rest());
        } else if (*kind == kPadCosVersion) {
            out->len = put_text(out->buf, cos_version(device));
        } else {
            // PadInfo is eight int32_t fields, so the length is 32.
            out->len = put(out->buf, view(&kPadInfo, sizeof kPadInfo));
        }
    });
}

uint32_t SetSN(const void* sn, uint32_t len) {
    return with_pad([&](Pad& pad) {
        require(sn);
        pad.send(Command(Ins::kSetLabel, 1).bytes(view(sn, len)));
    });
}

uint32_t genDeviceKeyPair(void* const* device, PadBuffer* out) {
    return with_pad([&](Pad& pad) {
        require(device && *device, SAR_FAIL);
        require(out && out->buf);
        KeyDevice& key = pad.device();
        const platform::NamedLock::Guard held(rights_mutex());
        require(static_cast<bool>(held), SAR_FAIL);
        const uint16_t application = open_application(key, kApplicationName);
        pad.use_own_rights(key, application);
        // An existing container is removed first, and a missing one is no error. Once it is
        // deleted the former device key is gone, so a failure further down leaves the pad without
        // one until the call is repeated.
        if (result_of([&] { open_container(key, application, kDeviceKeyContainer); }) == SAR_OK)
            delete_container(key, application, kDeviceKeyContainer);
        container_type(key, create_container(key, application, kDeviceKeyContainer));

        const ContainerId container = open_container(key, application, kDeviceKeyContainer);
        container_type(key, container);
        key.APDU_GenRandom(kStirringSize);
        generate_sm2_key(key, container);
        out->len = put(out->buf, export_signing_key(pad, container, kSm2PublicKeyReply));
    });
}

uint32_t ReadDevKey(void* const* device, PadBuffer* out) {
    return with_pad([&](Pad& pad) {
        require(device && *device, SAR_FAIL);
        require(out && out->buf);
        KeyDevice& key = pad.device();
        const ContainerId container = open_container(key, open_application(key, kApplicationName), kDeviceKeyContainer);
        // The container's type decides only the reply length asked for, 516 bytes when it is not
        // SM2.
        const bool is_sm2 = container_type(key, container) == kSm2Container;
        key.APDU_GenRandom(kStirringSize);
        put(out->buf, export_signing_key(pad, container, is_sm2 ? kSm2PublicKeyReply : kRsaPublicKeyReply));
    });
}

uint32_t genKeyPairAndSign(const PadSignInput* in, PadSignatures* out, PadEventKey* out2) {
    return with_pad([&](Pad& pad) {
        // Checked first, so a pad without an open application gives SAR_FAIL even when arguments
        // are missing.
        pad.application();
        require(in && in->data && in->hash && out && out->part1 && out->part2 && out2 && out2->part3);
        require(in->len >= 1 && in->len <= kMaxSignedData && in->hashLen == kDigestSize, SAR_FAIL);
        const platform::NamedLock::Guard held(rights_mutex());
        require(static_cast<bool>(held), SAR_FAIL);
        pad.use_own_rights(pad.device(), pad.application());
        Reply reply = pad.send(Command(Ins::kSignWithEventKey)
                                   .bytes(view(in->data, in->len))
                                   .bytes(view(in->hash, kDigestSize))
                                   .expect(3 * kSm2PairSize));
        // Braces evaluate left to right, so the parts come off the reply in order: bytes 0 to 63,
        // 64 to 127 and 128 to 191. All three are taken before anything is copied, so a short
        // reply leaves the caller's buffers untouched.
        const ByteView parts[] = {reply.take(kSm2PairSize), reply.take(kSm2PairSize), reply.take(kSm2PairSize)};
        out->len1 = put(out->part1, parts[0]);
        out->len2 = put(out->part2, parts[1]);
        out2->len3 = put(out2->part3, parts[2]);
    });
}

uint32_t mergePacketIdx() {
    return SAR_OK;
}

uint32_t Signature() {
    return with_pad([](Pad& pad) { pad.send_within_application(Command(Ins::kStartSigning)); });
}

uint32_t CloseSignature(const int32_t* endType) {
    // as_parameter() runs before the application check, so a missing endType is reported first.
    return with_pad(
        [&](Pad& pad) { pad.send_within_application(Command(Ins::kEndSigning, 0, as_parameter(endType))); });
}

uint32_t KAVE_Clear() {
    // Goes through send() directly, so it needs an open pad but no open application.
    return with_pad([](Pad& pad) { pad.send(Command(Ins::kClear, 1)); });
}

uint32_t ButtonConfigure(const char* cfg) {
    return with_pad([&](Pad& pad) {
        require(cfg);
        // Only the first character is sent, as its character code: "12" sends 0x31.
        pad.send(Command(Ins::kConfigureButtons, 0, static_cast<uint8_t>(cfg[0])));
    });
}
