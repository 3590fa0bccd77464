// Containers, their public keys and their certificates.

#include <algorithm>
#include <cstring>

#include "blobs.h"
#include "frame.h"
#include "torvex.h"

using namespace token;

namespace {

// The limit is inclusive: a name of 64 characters is accepted and one of 65 is refused with
// SAR_NAMELENERR.
constexpr size_t kLongestContainerName = 64;
// Both ends belong to the range, so 0x0300 to 0x031F gives SKF_ImportCertificate 32 file ids to
// try.
constexpr uint16_t kFirstCertificate = 0x0300;
constexpr uint16_t kLastCertificate = 0x031F;
// This is added to the certificate's length when its file is created. It is tied to
// kLongestCertificate: 65335 + 200 = 65535, the largest size a uint16_t holds. Raising either one
// alone would make the file size wrap round.
constexpr size_t kCertificateRoom = 200;
constexpr uint32_t kLongestCertificate = 65335;

// The bound passed to caller_text is one above the longest name, so that a name that is too long
// still shows as too long in the size check instead of passing as a valid one of 64.
std::string container_name(const char* name) {
    std::string text = caller_text(name, kLongestContainerName + 1);
    require(!text.empty() && text.size() <= kLongestContainerName, SAR_NAMELENERR);
    return text;
}

// Type 1 has its own pair of kinds and every other type gets the second pair, type 0 included.
// Callers therefore refuse type 0 before they ask for a kind.
uint8_t public_kind(const Container& container, bool signing) {
    return container.type == 1 ? (signing ? 0x29 : 0x2A) : (signing ? 0x19 : 0x1A);
}

/// A token may acknowledge a deletion that it did not make: the file counts as gone once it can no longer be found.
bool deleted(AbstractDev& device, uint16_t id) {
    // Only kStatusAbsent proves the deletion. If the file can still be selected, or the selection
    // fails with some other status, the result is false. A refused deletion ends the test without
    // the second command.
    return deleteEf(device, id) == kSuccess && select_file(device, id).status == kStatusAbsent;
}

}  // namespace

namespace token {

/// The public key of a container's signing or exchange key pair, as its blob.
uint32_t exportPublicKey(Container& container, AbstractDev& device, bool signing, uint8_t* blob, uint32_t* length) {
    // A container of type 0 has no key kind to ask for, and public_kind would give it one of the
    // second pair, so it is turned away before anything is sent.
    require(container.type != 0, SAR_KEYUSAGEERR);
    const Answer answer = send(
        device, torvex::ExportContainerPublicKey(container.low_id(), public_kind(container, signing),
                                                 signing ? container.signing_key_id() : container.exchange_key_id()));
    // A successful status with no data counts as a missing key too, so public_key_blob never gets
    // an empty answer.
    require(answer.ok() && !answer.data.empty(), SAR_KEYNOTFOUNTERR);
    // SKF_ExportPublicKey checks only the handle and the length pointer, so blob may still be null
    // when it reaches put_output.
    return put_output(public_key_blob(container.type, answer.data), blob, length);
}

}  // namespace token

uint32_t SKF_CreateContainer(HAPPLICATION hApplication, const char* szContainerName, HCONTAINER* phContainer) {
    // The trace text is built before require_arguments runs inside the lambda. A null name has to
    // be replaced here, because null for %s is undefined behaviour.
    return exported(LogString("_SKF_CreateContainer(0x%zx, %s, 0x%zx)", address(hApplication),
                              szContainerName ? szContainerName : "(null)", address(phContainer)),
                    SAR_OBJERR, [&](const LogFunc& scope) {
                        require_arguments({hApplication, szContainerName, phContainer});
                        const std::string name = container_name(szContainerName);
                        const AppCall call(hApplication);
                        GMApp& app = call.app();
                        // The token's current selection can have moved since the last call, as
                        // SKF_SetLabel and SKF_GetDevInfo go to the root. The application is
                        // therefore selected again before its containers are read.
                        app.reselect();
                        require(app.syncContainers(), SAR_READFILEERR);
                        // The name is looked up only after syncContainers, so that the list it is
                        // compared with has been brought up to date first.
                        require(!app.findContainer(name), SAR_FILE_ALREADY_EXIST);
                        // One place must be free: with a capacity of 16, 15 files in use pass and
                        // 16 are refused.
                        const auto [capacity, used] = fileNumber(call.device());
                        require(used < capacity, SAR_REACH_MAX_CONTAINER_COUNT);
                        const auto record = app.createContainer(name);
                        // A missing record is reported as a missing login whatever stopped the
                        // creation. That is why a duplicate name and a full token are ruled out
                        // above, where they get codes of their own.
                        if (!record) {
                            scope.message("Error: Create container failed!\n");
                            return SAR_USER_NOT_LOGGED_IN;
                        }
                        *phContainer = record->handle;
                        scope.message("Create container OK!\n");
                        return SAR_OK;
                    });
}

uint32_t SKF_DeleteContainer(HAPPLICATION hApplication, const char* szContainerName) {
    return exported(LogString("_SKF_DeleteContainer(0x%zx, %s)", address(hApplication),
                              szContainerName ? szContainerName : "(null)"),
                    SAR_OBJERR, [&](const LogFunc&) {
                        require_arguments({hApplication, szContainerName});
                        const std::string name = container_name(szContainerName);
                        const AppCall call(hApplication);
                        GMApp& app = call.app();
                        app.reselect();
                        require(app.syncContainers(), SAR_READFILEERR);
                        // The record is kept in a local because its id and name are still needed
                        // after the deletion, to drop the container from the other application
                        // handles that match by id and name.
                        const auto record = app.findContainer(name);
                        require(record != nullptr, SAR_FILE_NOT_EXIST);
                        if (!app.deleteContainer(record))
                            return SAR_OBJERR;
                        // Other handles of this process learn it here: a container made again under the same name
                        // and id could not be told apart on the token.
                        for (const auto& gm : devices_on(call.device().deviceName()))
                            for (const auto& other : gm->handles().apps())
                                if (other->appId() == app.appId() && other->name() == app.name())
                                    other->dropContainer(record->id, record->name);
                        return SAR_OK;
                    });
}

uint32_t SKF_OpenContainer(HAPPLICATION hApplication, const char* szContainerName, HCONTAINER* phContainer) {
    return exported(LogString("_SKF_OpenContainer(0x%zx, %s， 0x%zx)", address(hApplication),
                              szContainerName ? szContainerName : "(null)", address(phContainer)),
                    SAR_OBJERR, [&](const LogFunc&) {
                        require_arguments({hApplication, szContainerName, phContainer});
                        const std::string name = container_name(szContainerName);
                        const AppCall call(hApplication);
                        call.app().reselect();
                        require(call.app().syncContainers(), SAR_READFILEERR);
                        const auto record = call.app().findContainer(name);
                        // An unknown name and a record without an id give the same error here,
                        // whereas SKF_DeleteContainer answers an unknown name with
                        // SAR_FILE_NOT_EXIST.
                        require(record && record->id != kNoId, SAR_OBJERR);
                        *phContainer = record->handle;
                        // Opening creates nothing: the handle given out is the one the record
                        // already carries, just as SKF_CreateContainer returns it.
                        return SAR_OK;
                    });
}

uint32_t SKF_CloseContainer(HCONTAINER hContainer) {
    return exported(LogString("_SKF_CloseContainer(0x%zx)", address(hContainer)), SAR_MEMORYERR, [&](const LogFunc&) {
        // Building the ContainerCall from the handle is all the work there is. No record is
        // dropped here, which matches SKF_OpenContainer handing out the record's own handle.
        const ContainerCall call(hContainer);
        return SAR_OK;
    });
}

uint32_t SKF_EnumContainer(HAPPLICATION hApplication, char* szContainerName, uint32_t* pulSize) {
    return exported(LogString("_SKF_EnumContainer(0x%zx，0x%zx, 0x%zx)", address(hApplication),
                              address(szContainerName), address(pulSize)),
                    SAR_MEMORYERR, [&](const LogFunc& scope) {
                        // The name buffer is left out of the check because a null one is a valid
                        // way to ask for the size alone.
                        require_arguments({hApplication, pulSize});
                        const AppCall call(hApplication);
                        call.app().reselect();
                        require(call.app().syncContainers(), SAR_READFILEERR);
                        const std::vector<std::string> names = call.app().enumContainers();
                        const Bytes list = name_list(names);
                        // The names are traced only when the buffer can take the whole list, so a
                        // size query leaves none of them in the trace.
                        if (szContainerName && *pulSize >= list.size()) {
                            for (const std::string& name : names)
                                scope.message("**Container: %s\n", name.c_str());
                        }
                        return put_output(list, reinterpret_cast<uint8_t*>(szContainerName), pulSize);
                    });
}

uint32_t SKF_GetContainerType(HCONTAINER hContainer, uint32_t* pulContainerType) {
    return exported(
        LogString("_SKF_GetContainerType(0x%zx, 0x%zx)", address(hContainer), address(pulContainerType)), SAR_OBJERR,
        [&](const LogFunc& scope) {
            require_arguments({hContainer, pulContainerType});
            const ContainerCall call(hContainer);
            const int type = call.container().type;
            *pulContainerType = static_cast<uint32_t>(type);
            // Any type other than 1 and 2 is still a successful answer: the value is written as it
            // stands and only the trace calls it undefined.
            scope.message(type == 1 ? "RSA Container\n" : type == 2 ? "SM2 Container\n" : "No defined Container\n");
            return SAR_OK;
        });
}

uint32_t SKF_ExportPublicKey(HCONTAINER hContainer, int32_t bSignFlag, uint8_t* pbBlob, uint32_t* pulBlobLen) {
    return exported(LogString("_SKF_ExportPublicKey(0x%zx, %d, 0x%zx, 0x%zx)", address(hContainer), bSignFlag,
                              address(pbBlob), address(pulBlobLen)),
                    SAR_OBJERR, [&](const LogFunc&) {
                        require_arguments({hContainer, pulBlobLen});
                        const ContainerCall call(hContainer);
                        return exportPublicKey(call.container(), call.device(), bSignFlag == 1, pbBlob, pulBlobLen);
                    });
}

// The old certificate stays in place until the new file is created and fully written. Only then is
// the old file deleted, and the container's record is switched to the new id last of all.
uint32_t SKF_ImportCertificate(HCONTAINER hContainer, int32_t bSignFlag, const uint8_t* pbCert, uint32_t ulCertLen) {
    return exported(
        LogString("_SKF_ImportCertificate(0x%zx, %d, 0x%zx, %d)", address(hContainer), bSignFlag, address(pbCert),
                  ulCertLen),
        SAR_MEMORYERR, [&](const LogFunc& scope) {
            require_arguments({hContainer, pbCert});
            const ContainerCall call(hContainer);
            Container& container = call.container();
            AbstractDev& device = call.device();
            const bool signing = bSignFlag != 0;
            require(container.type != 0, SAR_KEYUSAGEERR);
            require(ulCertLen > 0 && ulCertLen <= kLongestCertificate, SAR_INDATALENERR);
            // The token is asked about the container before anything is written, so a handle whose
            // container it no longer knows fails while there is nothing to undo.
            require(send(device, torvex::GetContainerInfo(container.low_id())).ok(), SAR_INVALIDHANDLEERR);
            const ByteView certificate(pbCert, ulCertLen);
            scope.message(LogBinary("Import Cert:", certificate));
            // The new certificate is written beside the old one, which goes only once the new one stands: a
            // replacement that fails leaves the container as it was.
            call.app().findCertificates(container);
            // This is a reference into the container, so the assignment at the end updates the
            // record itself. It also still holds the old file's id, which the deletion below
            // needs.
            uint16_t& slot = signing ? container.signCertId : container.exchCertId;
            // A replacement needs a free place as well, since the old and new files exist side by
            // side for a while. On a full token it is refused even though the number of files
            // would end up unchanged.
            const auto [capacity, used] = fileNumber(device);
            require(used < capacity, SAR_REACH_MAX_CONTAINER_COUNT);
            std::optional<uint16_t> id;
            // The first absent id wins: with 0x0300 and 0x0301 present, 0x0302 is taken. An id
            // whose selection fails with any other status is treated as occupied.
            for (uint16_t candidate = kFirstCertificate; candidate <= kLastCertificate && !id; ++candidate)
                if (select_file(device, candidate).status == kStatusAbsent)
                    id = candidate;
            require(id.has_value(), SAR_NO_ROOM);
            // The length check above keeps this cast from losing bits: the longest certificate
            // gives exactly 65535.
            const auto size = static_cast<uint16_t>(ulCertLen + kCertificateRoom);
            require(createCertFile(device, *id, size), SAR_FAIL);
            // A file that holds part of a certificate would be read as the whole of it; two would leave it open
            // which one the container holds.
            if (!TokenCert(device, *id, container.id, public_kind(container, signing)).writeBytes(certificate) ||
                (slot != kNoId && !deleted(device, slot))) {
                // Either the write failed, and the old file was not touched, or the old file could
                // not be confirmed as gone. In both cases the new file is removed and slot keeps
                // the old id.
                deleteEf(device, *id);
                return SAR_WRITEFILEERR;
            }
            // The record changes only now, when the new file is complete and no old one is left.
            slot = *id;
            return SAR_OK;
        });
}

uint32_t SKF_ExportCertificate(HCONTAINER hContainer, int32_t bSignFlag, uint8_t* pbCert, uint32_t* pulCertLen) {
    return exported(LogString("_SKF_ExportCertificate(0x%zx, %d, 0x%zx, 0x%zx)", address(hContainer), bSignFlag,
                              address(pbCert), address(pulCertLen)),
                    SAR_MEMORYERR, [&](const LogFunc& scope) {
                        require_arguments({hContainer, pulCertLen});
                        const ContainerCall call(hContainer);
                        Container& container = call.container();
                        AbstractDev& device = call.device();
                        call.app().findCertificates(container);
                        // The id is read after findCertificates has run on the container, the same
                        // order SKF_ImportCertificate follows before it uses these fields.
                        const uint16_t id = bSignFlag != 0 ? container.signCertId : container.exchCertId;
                        require(id != kNoId, SAR_FILE_NOT_EXIST);
                        require(container.type != 0, SAR_OBJERR);
                        // The container id and key kind are built just as SKF_ImportCertificate
                        // builds them for writing. The two calls have to stay in step.
                        const std::optional<Bytes> read =
                            TokenCert(device, id, container.id, public_kind(container, bSignFlag != 0)).readBytes();
                        // A failed read and an empty file are kept apart by the optional, but the
                        // caller gets SAR_READFILEERR for both.
                        require(read.has_value(), SAR_READFILEERR);
                        const Bytes& certificate = *read;
                        require(!certificate.empty(), SAR_READFILEERR);
                        if (pbCert && *pulCertLen >= certificate.size())
                            scope.message(LogBinary("Cert:", certificate));
                        return put_output(certificate, pbCert, pulCertLen);
                    });
}
