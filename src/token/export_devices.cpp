// Device functions: listing, connecting, state, label, information, the exclusive lock and device authentication.

#include <algorithm>
#include <cstring>

#include "crypto/random.h"
#include "discovery.h"
#include "frame.h"
#include "keys.h"
#include "stated_lengths.h"
#include "token_info.h"
#include "torvex.h"

using namespace token;

namespace {

// The label is the first 32 bytes of the device information record. SKF_SetLabel writes exactly
// this block at offset 0 and SKF_GetDevInfo reads it back from there.
constexpr size_t kLabelSize = 32;
// With the size below, the issuer covers bytes 96 to 159 of the same record, well clear of the
// label.
constexpr size_t kIssuerOffset = 96;
constexpr size_t kIssuerSize = 64;
constexpr size_t kAuthSize = 16;
constexpr uint32_t kForever = 0xFFFFFFFF;
// This counts raw bytes, not digits: 15 bytes become 30 hexadecimal characters in the serial
// number field.
constexpr size_t kLongestSerial = 15;

// The shorter of the two sizes is copied and no terminator is added. Whatever follows a short
// value stays as it was, so the target has to be zeroed beforehand, as SKF_GetDevInfo does. A
// value that fills the field leaves no zero at its end.
void copy_field(char* field, size_t size, ByteView bytes) {
    std::memcpy(field, bytes.data(), std::min(size, bytes.size()));
}

// Declared ahead because SKF_EnumDev wraps it in its own error handling and comes before the
// definition.
uint32_t enum_devices(const LogFunc& scope, char* szNameList, uint32_t* pulSize);

/// The last record of a connection's trace, however it ends.
struct LastWord {
    // Only a reference is held, so the object must not outlive the scope it writes to.
    const LogFunc& scope;
    ~LastWord() { scope.message("5\n"); }
};

}  // namespace

// This call and the two after it refuse at once: they neither look at their arguments nor write to
// the output pointers, and they leave no trace record.
uint32_t SKF_WaitForDevEvent(char*, uint32_t*, uint32_t*) {
    return SAR_NOTSUPPORTYETERR;
}

uint32_t SKF_CancelWaitForDevEvent() {
    return SAR_NOTSUPPORTYETERR;
}

uint32_t SKF_Transmit(DEVHANDLE, const uint8_t*, uint32_t, uint8_t*, uint32_t*) {
    return SAR_NOTSUPPORTYETERR;
}

uint32_t SKF_EnumDev(int32_t bPresent, char* szNameList, uint32_t* pulSize) {
    return exported(
        LogString("_SKF_EnumDev(bPresent=%d\nszNameList=0x%zx\npulSize=0x%zx)", bPresent, address(szNameList),
                  address(pulSize)),
        SAR_OK,
        [&](const LogFunc& scope) {
            // The exception is caught only to clear the length, so that the caller cannot take a
            // leftover value for the size of a list. It is then passed on for exported to handle.
            try {
                return enum_devices(scope, szNameList, pulSize);
            } catch (...) {
                // The pointer has to be tested again, because a null pulSize is itself one of the
                // failures that lead here: enum_devices checks it inside the try.
                if (pulSize)
                    *pulSize = 0;
                throw;
            }
        },
        "Error: Exception occpuy[File:%s,Line:%d]");
}

namespace {

uint32_t enum_devices(const LogFunc& scope, char* szNameList, uint32_t* pulSize) {
    devices::wait_for_visit();
    scope.message("Enum Device Start...\r\n");
    require_arguments({pulSize});
    std::vector<std::string> names;
    // There is no count to loop to: the null device marks the end of the list. The trace numbers
    // devices from 1, as the name is added before its number is printed.
    for (size_t i = 0;; ++i) {
        const auto device = devices::at(i);
        if (device == null_device())
            break;
        names.push_back(device->deviceName());
        scope.message("%zu. %s device found", names.size(), names.back().c_str());
    }
    const Bytes list = name_list(names);
    // *pulSize is the caller's capacity up to this point and the list's size afterwards, so the
    // comparison has to come before the assignment. With room for 64 bytes and a list of 40, 40
    // bytes are copied and 40 is returned. With a null buffer only the size is set.
    if (szNameList && *pulSize >= list.size()) {
        std::memcpy(szNameList, list.data(), list.size());
        for (const std::string& name : names)
            scope.message("device:%s copy to buffer.", name.c_str());
    }
    *pulSize = static_cast<uint32_t>(list.size());
    return SAR_OK;
}

}  // namespace

uint32_t SKF_ConnectDev(const char* szName, DEVHANDLE* phDev) {
    return exported(
        LogString("_SKF_ConnectDev(%s, 0x%zx)", szName ? szName : "(null)", address(phDev)), SAR_DEVICE_REMOVED,
        [&](const LogFunc& scope) {
            require_arguments({szName, phDev});
            // It is declared after the argument check, so a call with missing arguments does not
            // write this record. It is also declared before the lock guard and so destroyed after
            // it, which means the record is written once the lock has been given back.
            const LastWord last_word{scope};
            const std::string name = caller_text(szName);
            scope.message("Device:%s will be opened.\r\n", name.c_str());
            const auto device = devices::find(name);
            // The lock goes by name rather than by device object, so it can be taken before it is
            // known whether the device was found. It is the lock SKF_LockDev takes and is held
            // until this call returns.
            const platform::NamedLock::Guard held(device_lock(name));
            if (device == null_device()) {
                scope.message("Warning: Device:%s is not found!\r\n", name.c_str());
                return SAR_DEVICE_REMOVED;
            }
            // The digits show how far a connection got. A trace with 2 but no 3 means that Open
            // threw, and 3 without 4 means that the master file could not be selected.
            scope.message("1\n");
            scope.message("2\n");
            device->Open();
            scope.message("3\n");
            // Selecting the master file tests whether the token is set up. On failure no GMDev
            // exists yet, so there is no handle to take back.
            const Selected root = select_file(*device, torvex::kMasterFile);
            if (!root.ok()) {
                scope.message("SW:0x%x\n", root.status);
                return SAR_NOTINITIALIZEERR;
            }
            scope.message("4\n");
            // Each successful call makes a GMDev of its own, so one token can have several
            // connections in this process. This is why SKF_DeleteContainer goes through all of
            // devices_on. The object is registered before its handle is given out.
            const auto gm = std::make_shared<GMDev>(device);
            add_device(gm);
            *phDev = gm->handle();
            scope.message("*phDev=0x%zx\n", address(gm->handle()));
            return SAR_OK;
        },
        "Error: Exception occup[File:%s,Line:%d]\n");
}

uint32_t SKF_DisConnectDev(DEVHANDLE hDev) {
    return exported(LogString("_SKF_DisConnectDev(0x%zx)", address(hDev)), SAR_DEVICE_REMOVED,
                    [&](const LogFunc& scope) {
                        std::shared_ptr<GMDev> gm;
                        // This block only adds a line to the trace for a bad handle; the failure
                        // itself goes on unchanged.
                        try {
                            gm = device_of(hDev);
                        } catch (const Failure&) {
                            scope.message("Error: Device Handle is invalid!\n");
                            throw;
                        }
                        const platform::NamedLock::Guard held(device_lock(gm->device()->deviceName()));
                        // The engines are released while the connection is still registered and
                        // the device lock is held. The local shared pointer keeps the object alive
                        // past its removal.
                        release_engines(*gm);
                        // The handle was looked up before the lock was obtained, so another call
                        // may have removed it in the meantime. The result therefore has to be
                        // checked here again.
                        require(remove_device(hDev), SAR_INVALIDHANDLEERR);
                        scope.message("Device Handle is deleted!\n");
                        return SAR_OK;
                    });
}

uint32_t SKF_GetDevState(const char* szDevName, uint32_t* pulDevState) {
    return exported(LogString("_SKF_GetDevState(%s, 0x%zx)", szDevName ? szDevName : "(null)", address(pulDevState)),
                    SAR_OK, [&](const LogFunc& scope) {
                        require_arguments({szDevName, pulDevState});
                        const std::string name = caller_text(szDevName);
                        const platform::NamedLock::Guard held(device_lock(name));
                        // Being listed is all that is tested: the device is neither opened nor
                        // sent a command. An absent one is a normal answer, 0 with SAR_OK.
                        const bool listed = devices::find(name) != null_device();
                        *pulDevState = listed ? 1 : 0;
                        scope.message(listed ? "Device in\n" : "Device absent\n");
                        return SAR_OK;
                    });
}

uint32_t SKF_SetLabel(DEVHANDLE hDev, const char* szLabel) {
    return exported(LogString("_SKF_SetLabel(0x%zx, %s)", address(hDev), szLabel ? szLabel : "(null)"), SAR_MEMORYERR,
                    [&](const LogFunc& scope) {
                        require_arguments({szLabel});
                        const std::string label = caller_text(szLabel, kLabelSize + 1);
                        // A null handle is caught here and so shares the name length error. A
                        // label may fill all 32 bytes, in which case it is stored without a
                        // terminating zero.
                        require(hDev && !label.empty() && label.size() <= kLabelSize, SAR_NAMELENERR);
                        // The result is not needed. An unknown handle throws here, outside the try
                        // below, so it is not considered for the removal message.
                        device_of(hDev);
                        // The optional lets the call be constructed inside the try and still live
                        // on after it.
                        std::optional<DeviceCall> call;
                        try {
                            call.emplace(hDev);
                        } catch (const Failure& failure) {
                            if (failure.code == SAR_DEVICE_REMOVED)
                                scope.message("Error: Device has been remove.");
                            throw;
                        }
                        call->gm().selectRoot();
                        // The whole block is written, padded with zeros, so nothing of a longer
                        // earlier label remains: a label of 3 characters is followed by 29 zeros.
                        Bytes block(kLabelSize, 0);
                        std::ranges::copy(label, block.begin());
                        if (!writeFile(call->device(), kDeviceInfoFile, 0, block)) {
                            scope.message("Error: Set label failed.");
                            return SAR_WRITEFILEERR;
                        }
                        // The copy held in memory follows only after the token has accepted the
                        // write, so a failed write leaves it as it was.
                        std::ranges::copy(block, call->gm().deviceInfo().begin());
                        return SAR_OK;
                    });
}

uint32_t SKF_GetDevInfo(DEVHANDLE hDev, DEVINFO* pDevInfo) {
    return exported(LogString("_SKF_GetDevInfo(0x%zx, 0x%zx)", address(hDev), address(pDevInfo)), SAR_MEMORYERR,
                    [&](const LogFunc&) {
                        require_arguments({hDev, pDevInfo});
                        const DeviceCall call(hDev);
                        // The label as the token has it now: another connection or process may have set it.
                        select_file(call.device(), torvex::kMasterFile);
                        // If the read fails or comes back short, the record already held in memory
                        // stays and the answer is made from that.
                        if (const auto now = readFile(call.device(), kDeviceInfoFile, 0, kDeviceInfoSize);
                            now && now->size() == kDeviceInfoSize)
                            std::ranges::copy(*now, call.gm().deviceInfo().begin());
                        const VemoTorvexTokenInfo info(call.device());
                        // The structure starts zeroed, which ends short text fields and leaves
                        // unsupported algorithms at 0. It is filled locally and copied out at the
                        // end, so an exception on the way leaves the caller's structure untouched.
                        DEVINFO out{};
                        const auto& record = call.gm().deviceInfo();
                        copy_field(out.Label, kLabelSize, ByteView(record).first(kLabelSize));
                        copy_field(out.Issuer, kIssuerSize, ByteView(record).subspan(kIssuerOffset, kIssuerSize));
                        copy_field(out.Manufacturer, sizeof out.Manufacturer, "Harlen");
                        out.Version = {1, 0};
                        out.HWVersion = {1, 0};
                        const Bytes serial = info.identity();
                        if (!serial.empty()) {
                            const std::string digits = to_hex(
                                ByteView(serial).first(std::min(serial.size(), kLongestSerial)), HexCase::kLower);
                            // One byte is held back so that the zero from the initialisation
                            // always ends the text.
                            copy_field(out.SerialNumber, sizeof out.SerialNumber - 1, digits);
                        }
                        const uint32_t firmware = info.firmwareVersion();
                        // Bits 16 to 23 become the first number and bits 0 to 7 the second; the
                        // casts drop the rest. For example, 0x00030005 becomes 3 and 5.
                        out.FirmwareVersion = {static_cast<uint8_t>(firmware >> 16), static_cast<uint8_t>(firmware)};
                        const Capabilities caps = info.capabilities();
                        // The capability is derived from the key size: any maximum other than zero
                        // counts as support.
                        if (caps.rsaMaxBits)
                            out.AlgAsymCap |= SGD_RSA;
                        if (caps.eccMaxBits)
                            out.AlgAsymCap |= SGD_SM2_1 | SGD_SM2_2 | SGD_SM2_3;
                        if (caps.supportsSm1)
                            out.AlgSymCap |= SGD_SM1_ECB | SGD_SM1_CBC;
                        // This is the only place that sets DevAuthAlgId, so it stays 0 on a token
                        // without this algorithm.
                        if (caps.supportsSsf33) {
                            out.AlgSymCap |= SGD_SSF33_ECB;
                            out.DevAuthAlgId = SGD_SSF33_ECB;
                        }
                        if (caps.supportsHash)
                            out.AlgHashCap = SGD_SM3 | SGD_SHA1;
                        out.FreeSpace = caps.freeSpace;
                        out.TotalSpace = caps.totalSpace;
                        *pDevInfo = out;
                        return SAR_OK;
                    });
}

uint32_t SKF_LockDev(DEVHANDLE hDev, uint32_t ulTimeOut) {
    // The lock outlives the call, so no guard holds it here. Neither this nor SKF_UnlockDev shows its result in the
    // trace.
    return exported(
        LogString("_SKF_LockDev(0x%zx, %d)", address(hDev), ulTimeOut), SAR_FAIL,
        [&](const LogFunc&) {
            require_arguments({hDev});
            const auto gm = device_of(hDev);
            // Presence is checked before the wait, so a token that is already gone is reported at
            // once and not after the timeout.
            require(gm->device()->isPresent(), SAR_DEVICE_REMOVED);
            // The largest 32-bit value stands for an unlimited wait and is not converted. Any
            // other is taken as milliseconds, so 5000 waits up to five seconds and 0 becomes a
            // wait of zero length.
            const auto patience =
                ulTimeOut == kForever ? platform::NamedLock::kForever : std::chrono::milliseconds(ulTimeOut);
            switch (device_lock(gm->device()->deviceName()).take(patience)) {
                case platform::NamedLock::Result::kTaken:
                // A lock taken over from a dead owner is held just like any other, so the caller
                // sees plain success.
                case platform::NamedLock::Result::kTakenFromDeadOwner: return SAR_OK;
                case platform::NamedLock::Result::kTimedOut: return SAR_TIMEOUTERR;
                case platform::NamedLock::Result::kUnavailable: return SAR_FAIL;
            }
            // This is reached only for a value outside the four cases above, and it gives the
            // lambda a result on every path.
            return SAR_FAIL;
        },
        kExceptionText, false);
}

uint32_t SKF_UnlockDev(DEVHANDLE hDev) {
    return exported(
        LogString("_SKF_UnlockDev(0x%zx)", address(hDev)), SAR_FAIL,
        [&](const LogFunc&) {
            require_arguments({hDev});
            const auto gm = device_of(hDev);
            require(gm->device()->isPresent(), SAR_DEVICE_REMOVED);
            // SKF_LockDev keeps no guard or other object for the lock, so it is found again
            // through the device's name.
            device_lock(gm->device()->deviceName()).release();
            return SAR_OK;
        },
        kExceptionText, false);
}

uint32_t SKF_ChangeDevAuthKey(DEVHANDLE hDev, const uint8_t* pbKeyValue, uint32_t ulKeyLen) {
    return exported(
        LogString("_SKF_ChangeDevAuthKey（0x%zx, 0x%zx, %d)", address(hDev), address(pbKeyValue), ulKeyLen), SAR_OBJERR,
        [&](const LogFunc&) {
            // The key must be exactly 16 bytes; shorter and longer ones are refused before the
            // token is addressed.
            require(hDev && pbKeyValue && ulKeyLen == kAuthSize, SAR_INVALIDPARAMERR);
            const DeviceCall call(hDev);
            const uint32_t status = send(call.device(), torvex::ChangeExtAuth({pbKeyValue, ulKeyLen})).status;
            // The raw status is kept so that this one refusal can be reported as a missing login.
            // Every other failure becomes SAR_INDATAERR.
            if (status == 0x6982)
                return SAR_USER_NOT_LOGGED_IN;
            if (status != kSuccess)
                return SAR_INDATAERR;
            // The reset is sent only after a successful change. Its answer is not looked at, so
            // the change counts as done whatever the reset returns.
            send(call.device(), torvex::Reset());
            return SAR_OK;
        });
}

uint32_t SKF_DevAuth(DEVHANDLE hDev, const uint8_t* pbAuthData, uint32_t ulLen) {
    return exported(LogString("_SKF_DevAuth（0x%zx, 0x%zx, %d)", address(hDev), address(pbAuthData), ulLen), SAR_OBJERR,
                    [&](const LogFunc&) {
                        require(hDev && pbAuthData && ulLen == kAuthSize, SAR_INVALIDPARAMERR);
                        const DeviceCall call(hDev);
                        // The root is selected first so that the authentication is sent with the
                        // root as the current selection, wherever earlier calls had left it.
                        call.gm().selectRoot();
                        return send(call.device(), torvex::ExtAuth({pbAuthData, ulLen})).ok() ? SAR_OK : SAR_INDATAERR;
                    });
}

uint32_t SKF_GenRandom(DEVHANDLE hDev, uint8_t* pbRandom, uint32_t ulRandomLen) {
    return exported(LogString("_SKF_GenRandom(0x%zx, 0x%zx， %d)", address(hDev), address(pbRandom), ulRandomLen),
                    SAR_MEMORYERR, [&](const LogFunc&) {
                        require_arguments({hDev, pbRandom});
                        // The length is checked before the device call is opened, so an excessive
                        // request never reaches the token.
                        limits::require_within(ulRandomLen, limits::kRandom);
                        const DeviceCall call(hDev);
                        const Bytes random = tokenRandom(call.device(), ulRandomLen);
                        // The copy below writes as many bytes as were received, so the count must
                        // match first. The caller's buffer is then filled completely or not
                        // touched at all.
                        require(random.size() == ulRandomLen, SAR_FAIL);
                        std::ranges::copy(random, pbRandom);
                        return SAR_OK;
                    });
}
