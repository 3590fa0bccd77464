// Handles of digests and session keys, the digests that the token computes, and MACs, which it does not offer.

#include <unistd.h>

#include "frame.h"
#include "keys.h"
#include "session.h"
#include "stated_lengths.h"
#include "torvex.h"

using namespace token;

namespace {

// The most data that feed puts into one HashUpdate.
constexpr size_t kHashPiece = 255;
constexpr size_t kSm3Size = 32;
constexpr size_t kSha1Size = 20;
constexpr size_t kCoordinate = 32;

// Anything but SM3 counts as SHA-1. That holds because SKF_DigestInit refuses other algorithms
// before a DigestState exists.
size_t digest_size(uint32_t algorithm) {
    return algorithm == SGD_SM3 ? kSm3Size : kSha1Size;
}

/// Sends the data in pieces; false at the first that the token refuses.
bool feed(AbstractDev& device, ByteView data) {
    // 600 bytes go out as 255, 255 and 90. Empty data sends nothing and counts as success, which
    // finish relies on when there is no last piece.
    for (size_t done = 0; done < data.size(); done += kHashPiece)
        if (!send(device, torvex::HashUpdate(data.subspan(done, std::min(kHashPiece, data.size() - done)))).ok())
            return false;
    return true;
}

/// The digest of what was fed, in the caller's buffer; the engine is free afterwards.
uint32_t finish(const HandleCall& call, HANDLE handle, uint8_t* out, uint32_t* length, ByteView last_data) {
    DigestState& hash = *call.entry().hash;
    const size_t size = digest_size(hash.algorithm);
    // Checked before anything is sent and before the state changes, so a refusal here does not use
    // up the digest.
    require_room(length, size);
    // Another handle may have claimed the engine since; its hash must then be neither fed nor read
    // through this one.
    const bool current = engine::owns(call.device().deviceName(), handle);
    const bool fed = current && !hash.failed && feed(call.device(), last_data);
    // When a step before failed, nothing is sent, and the empty answer is turned into SAR_FAIL
    // below.
    const Answer answer = fed ? send(call.device(), torvex::HashFinal()) : Answer();
    hash.failed = true;  // a digest is read once
    // Released before the answer is judged, as the require below may throw and the engine would
    // then stay taken. The holder may already have been released by a failed SKF_DigestUpdate.
    engine::release(hash.holder);
    // The length must match exactly, as room was checked for that size and no other.
    require(answer.ok() && answer.data.size() == size, SAR_FAIL);
    std::ranges::copy(answer.data, out);
    *length = static_cast<uint32_t>(size);
    return SAR_OK;
}

}  // namespace

namespace token {

// Runs one step of a longer operation and frees the engine if the step ends it.
// SAR_BUFFER_TOO_SMALL does not end it, since the caller can repeat the step with more room. A
// null holder means there is nothing to release.
uint32_t ending_on_failure(engine::Holder* holder, const std::function<uint32_t()>& step) {
    const auto end = [&](uint32_t result) {
        if (holder && result != SAR_OK && result != SAR_BUFFER_TOO_SMALL)
            engine::release(*holder);
        return result;
    };
    try {
        return end(step());
    } catch (const Failure& failure) {
        // A thrown code is judged like a returned one, so it makes no difference to the engine how
        // the step reports its result.
        end(failure.code);
        throw;
    } catch (...) {
        end(SAR_FAIL);
        throw;
    }
}

// Releases the holders of a device's digests and session keys but leaves the handles in the list.
void release_engines(GMDev& gm) {
    for (const auto& [value, entry] : gm.handles().all()) {
        if (entry.hash)
            engine::release(entry.hash->holder);
        if (entry.key)
            engine::release(entry.key->holder);
    }
}

}  // namespace token

uint32_t SKF_CloseHandle(HANDLE hHandle) {
    return exported(LogString("_SKF_CloseHandle(0x%zx)", address(hHandle)), SAR_OBJERR, [&](const LogFunc&) {
        require(hHandle != nullptr, SAR_INVALIDHANDLEERR);
        // The owner is looked up without the device lock, because the lock goes by the device
        // name, which is known only through the owner.
        const auto gm = ownerOf(hHandle);
        require(gm && gm->handles().ownedByCaller(hHandle), SAR_INVALIDHANDLEERR);
        const auto entry = gm->handles().find(hHandle);
        require(entry.has_value(), SAR_INVALIDHANDLEERR);  // closed meanwhile
        // Taken directly and not through a DeviceHold, which would insist on the device being
        // present; a handle can thus be closed after the device was pulled out.
        const platform::NamedLock::Guard held(device_lock(gm->device()->deviceName()));
        if (entry->kind == Handle::kHash)
            engine::release(entry->hash->holder);
        else if (entry->kind == Handle::kSessionKey) {
            engine::release(entry->key->holder);
            // Otherwise the record of the loaded session key would go on naming a handle that is
            // closed.
            if (engine::holds_session_key(gm->device()->deviceName(), hHandle))
                engine::hold_session_key(gm->device()->deviceName(), nullptr);
        } else
            return SAR_INVALIDHANDLEERR;
        // Last, after the engine has been released; application and other kinds of handle have
        // returned above and stay in the list.
        gm->handles().remove(hHandle);
        return SAR_OK;
    });
}

uint32_t SKF_DigestInit(DEVHANDLE hDev, uint32_t ulAlgID, const ECCPUBLICKEYBLOB* pPubKey, const uint8_t* pucID,
                        uint32_t ulIDLen, HANDLE* phHash) {
    return exported(
        LogString("_SKF_DigestInit(0x%zx, 0x%x, 0x%zx, 0x%zx, %d, 0x%zx)", address(hDev), ulAlgID, address(pPubKey),
                  address(pucID), ulIDLen, address(phHash)),
        SAR_OBJERR, [&](const LogFunc&) {
            require_arguments({hDev, phHash});
            limits::require_within(ulIDLen, limits::kSm2Id);
            const auto gm = device_of(hDev);
            require(ulAlgID == SGD_SM3 || ulAlgID == SGD_SHA1, SAR_NOTSUPPORTYETERR);
            // For SM3 the public key and the signer's ID come together or not at all; with SHA-1
            // both are ignored.
            if (ulAlgID == SGD_SM3)
                require((pPubKey == nullptr) == (pucID == nullptr), SAR_INVALIDPARAMERR);
            auto hash = std::make_shared<DigestState>();
            hash->algorithm = ulAlgID;
            engine::acquire(hash->holder);  // before the device lock, which others need to finish
            // From here on the engine is held, so a failure of any kind must pass through the
            // handler below, or the next digest would wait for a holder that no handle leads to.
            try {
                const DeviceCall call(hDev);
                AbstractDev& device = call.device();
                hash->device = call.gm().device();
                // The engine is claimed for the handle's own value, which the handle gets only once it is made.
                void* const handle = fresh_handle();
                engine::claim(device.deviceName(), handle);
                bool started = false;
                if (ulAlgID == SGD_SHA1 || !pPubKey) {
                    // SHA-1 starts as SM3 and is then switched over.
                    started = send(device, torvex::HashInit(torvex::kHashSm3)).ok();
                    if (ulAlgID == SGD_SHA1)
                        started = send(device, torvex::HashInit(torvex::kHashSha1)).ok();
                } else {
                    // Coordinates stand right-aligned in their fields, so the last 32 bytes are
                    // the ones that count.
                    const Answer z = send(device, torvex::CalcZ(ByteView(pPubKey->XCoordinate).last(kCoordinate),
                                                                ByteView(pPubKey->YCoordinate).last(kCoordinate),
                                                                ByteView(pucID, ulIDLen)));
                    require(z.ok() && z.data.size() == kSm3Size, SAR_OBJERR);
                    // SM2 signs the digest of Z followed by the message, so Z is fed first and the
                    // caller's data simply continues the same hash.
                    started = send(device, torvex::HashInit(torvex::kHashSm3)).ok() && feed(device, z.data);
                }
                require(started, SAR_FAIL);
                *phHash = call.gm().handles().add({gettid(), Handle::kHash, nullptr, hash, nullptr, ulAlgID}, handle);
            } catch (...) {
                // The DeviceCall is destroyed before this handler runs, so the device lock is
                // already free.
                engine::release(hash->holder);
                throw;
            }
            return SAR_OK;
        });
}

uint32_t SKF_Digest(HANDLE hHash, const uint8_t* pbData, uint32_t ulDataLen, uint8_t* pbHashData,
                    uint32_t* pulHashLen) {
    return exported(LogString("_SKF_Digest(0x%zx, 0x%zx, %d, 0x%zx, 0x%zx)", address(hHash), address(pbData), ulDataLen,
                              address(pbHashData), address(pulHashLen)),
                    SAR_OBJERR, [&](const LogFunc& scope) {
                        // Empty data is refused here; the digest of an empty message is had by
                        // calling SKF_DigestFinal straight after SKF_DigestInit.
                        require(hHash && pbData && ulDataLen != 0 && pulHashLen, SAR_INVALIDPARAMERR);
                        limits::require_within(ulDataLen, limits::kBulkData);
                        const HandleCall call(hHash, Handle::kHash);
                        // A question for the size feeds nothing, so the caller repeats the call
                        // with the same data and a buffer.
                        if (!pbHashData) {
                            *pulHashLen = static_cast<uint32_t>(digest_size(call.entry().hash->algorithm));
                            return SAR_OK;
                        }
                        // The data is added to whatever SKF_DigestUpdate has fed before, and the
                        // digest is used up.
                        const uint32_t result = finish(call, hHash, pbHashData, pulHashLen, {pbData, ulDataLen});
                        scope.message("Digest OK!");
                        return result;
                    });
}

uint32_t SKF_DigestUpdate(HANDLE hHash, const uint8_t* pbData, uint32_t ulDataLen) {
    return exported(LogString("_SKF_DigestUpdate(0x%zx, 0x%zx, %d)", address(hHash), address(pbData), ulDataLen),
                    SAR_OBJERR, [&](const LogFunc&) {
                        require(hHash && pbData && ulDataLen != 0, SAR_INVALIDPARAMERR);
                        limits::require_within(ulDataLen, limits::kBulkData);
                        const HandleCall call(hHash, Handle::kHash);
                        DigestState& hash = *call.entry().hash;
                        // The argument checks stand outside this, so a bad pointer or length
                        // leaves a running digest alive, while a failure inside ends it.
                        return ending_on_failure(&hash.holder, [&] {
                            require(!hash.failed && engine::owns(call.device().deviceName(), hHash), SAR_FAIL);
                            if (!feed(call.device(), {pbData, ulDataLen})) {
                                // Earlier pieces may already be in the hash: if the second piece
                                // of 600 bytes is refused, 255 are in, and going on would give a
                                // digest of the wrong data.
                                hash.failed = true;
                                return SAR_FAIL;
                            }
                            return SAR_OK;
                        });
                    });
}

uint32_t SKF_DigestFinal(HANDLE hHash, uint8_t* pHashData, uint32_t* pulHashLen) {
    return exported(
        LogString("_SKF_DigestFinal(0x%zx, 0x%zx, 0x%zx)", address(hHash), address(pHashData), address(pulHashLen)),
        SAR_OBJERR, [&](const LogFunc& scope) {
            require(hHash && pulHashLen, SAR_INVALIDPARAMERR);
            const HandleCall call(hHash, Handle::kHash);
            if (!pHashData) {
                *pulHashLen = kSm3Size;
                return SAR_OK;
            }
            // With no last data, finish sends just the final command.
            const uint32_t result = finish(call, hHash, pHashData, pulHashLen, {});
            scope.message("Digest OK!");
            return result;
        });
}

// Checks that the key handle belongs to a connected device and then refuses the key for MACs. No
// MAC handle is made, and phMac is not written.
uint32_t SKF_MacInit(HANDLE hKey, const BLOCKCIPHERPARAM* pMacParam, HANDLE* phMac) {
    return exported(LogString("_SKF_MacInit(0x%zx, 0x%zx, 0x%zx)", address(hKey), address(pMacParam), address(phMac)),
                    SAR_OBJERR, [&](const LogFunc&) {
                        require_arguments({hKey, pMacParam});
                        require(ownerOf(hKey) != nullptr, SAR_INVALIDHANDLEERR);
                        return SAR_KEYUSAGEERR;
                    });
}

// Like the two functions after it, this refuses without looking at its arguments, so the outputs
// stay as they were.
uint32_t SKF_Mac(HANDLE hMac, const uint8_t* pbData, uint32_t ulDataLen, uint8_t* pbMacData, uint32_t* pulMacLen) {
    return exported(LogString("_SKF_Mac(0x%zx, 0x%zx, %d, 0x%zx, 0x%zx)", address(hMac), address(pbData), ulDataLen,
                              address(pbMacData), address(pulMacLen)),
                    SAR_OBJERR, [&](const LogFunc&) { return SAR_NOTSUPPORTYETERR; });
}

uint32_t SKF_MacUpdate(HANDLE hMac, const uint8_t* pbData, uint32_t ulDataLen) {
    return exported(LogString("_SKF_MacUpdate(0x%zx, 0x%zx, %d)", address(hMac), address(pbData), ulDataLen),
                    SAR_OBJERR, [&](const LogFunc&) { return SAR_NOTSUPPORTYETERR; });
}

uint32_t SKF_MacFinal(HANDLE hMac, uint8_t* pbMacData, uint32_t* pulMacDataLen) {
    return exported(
        LogString("_SKF_MacFinal(0x%zx, 0x%zx, 0x%zx)", address(hMac), address(pbMacData), address(pulMacDataLen)),
        SAR_OBJERR, [&](const LogFunc&) { return SAR_NOTSUPPORTYETERR; });
}
